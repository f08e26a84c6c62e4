#pragma once

#include "app/models/lecture.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace prefs {
class Preferences;
}
namespace state {
class Overrides;
}

/// The orders the dashboard offers for its lecture list.
enum class LectureSort { newest, oldest, title, lastOpened };

/// The stored name: "newest", "oldest", "title" or "lastOpened".
QString lectureSortName(LectureSort sort);
/// The order of exactly that stored name; none for anything else.
std::optional<LectureSort> lectureSortFromName(const QString &name);

/// A sorted copy of `cards`: newest and oldest by creation, title by lower-cased title, last opened by the latest
/// opening first with never-opened cards after them, newest first.
QList<Lecture> applyLectureSort(QList<Lecture> cards, LectureSort sort);

/// The dashboard's sort order, remembered on this device (for every account) under "lecture_sort" and restored
/// when the notifier is made; newest until a known order is restored or chosen.
class LectureSortNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    /// The stored name of the order.
    Q_PROPERTY(QString sort READ sortName NOTIFY stateChanged)

public:
    static inline const QString preferenceKey = QStringLiteral("lecture_sort");

    /// `preferences` may be null: nothing is restored or remembered then.
    LectureSortNotifier(state::Ref ref, prefs::Preferences *preferences);

    LectureSort state() const { return m_state; }
    QString sortName() const { return lectureSortName(m_state); }

    /// Takes effect at once, then is remembered; an order that could not be stored stays for this run.
    void set(LectureSort sort);
    /// `set` by stored name; an unknown name changes nothing.
    Q_INVOKABLE void set(const QString &name);

Q_SIGNALS:
    void stateChanged();

private:
    void restore();

    state::Ref m_ref;
    prefs::Preferences *m_preferences;
    LectureSort m_state = LectureSort::newest;
};

/// Kept for the run; without the start-up's preferences (see `withLectureSortPreferences`) nothing is stored.
extern const state::Provider<LectureSortNotifier> lectureSortProvider;

/// Makes the sort notifier of a container restore from and remember in `preferences`.
state::Overrides &withLectureSortPreferences(state::Overrides &overrides, prefs::Preferences &preferences);

} // namespace tavoni
