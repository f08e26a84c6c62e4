#pragma once

#include "app/models/lecture.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tavoni {

class FolderListNotifier;
class LectureListNotifier;
class LectureSearchNotifier;
class LectureSortNotifier;
class SidebarViewNotifier;
enum class LectureSort;

/// The cards the dashboard shows: the lecture list's current cards (its last ones while it reloads or failed) for the
/// sidebar's view, matching the search, in the chosen order. Follows every change of the four without failing.
class FilteredLecturesNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(int count READ count NOTIFY lecturesChanged)
    /// The lecture list's last failure, shown beside the cards it kept.
    Q_PROPERTY(QString error READ error NOTIFY lecturesChanged)
    /// No list has come yet.
    Q_PROPERTY(bool loading READ loading NOTIFY lecturesChanged)

public:
    FilteredLecturesNotifier(
        LectureListNotifier &list, SidebarViewNotifier &view, LectureSearchNotifier &search, LectureSortNotifier &sort);

    const QList<Lecture> &lectures() const { return m_lectures; }
    int count() const { return int(m_lectures.size()); }
    QString error() const;
    bool loading() const;
    /// The order the cards are in.
    LectureSort sort() const;

Q_SIGNALS:
    void lecturesChanged();

private:
    void recompute();

    QPointer<LectureListNotifier> m_list;
    QPointer<SidebarViewNotifier> m_view;
    QPointer<LectureSearchNotifier> m_search;
    QPointer<LectureSortNotifier> m_sort;
    QList<Lecture> m_lectures;
};

/// A number of lecture cards that follows the lecture list; the search plays no part.
class LectureCountNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using Count = std::function<int(const QList<Lecture> &)>;
    /// Counts again when `also` (when given) says its state changed.
    LectureCountNotifier(LectureListNotifier &list, Count count, FolderListNotifier *also = nullptr);

    int count() const { return m_count; }

Q_SIGNALS:
    void countChanged();

private:
    void recount();

    QPointer<LectureListNotifier> m_list;
    Count m_counter;
    int m_count = 0;
};

/// Made anew with the lecture list.
extern const state::Provider<FilteredLecturesNotifier> filteredLecturesProvider;
/// The cards filed in one folder, by folder id; for the account's default folder, those in no folder too, as its
/// list shows them.
extern const state::Family<LectureCountNotifier, QString> folderLectureCountProvider;
/// Every card, local upload cards included.
extern const state::Provider<LectureCountNotifier> allLectureCountProvider;

} // namespace tavoni
