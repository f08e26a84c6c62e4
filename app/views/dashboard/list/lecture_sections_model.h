#pragma once

#include "app/models/lecture.h"
#include "app/views/dashboard/list/lecture_row_view.h"
#include "platform/async/timers.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace tavoni {

class AppLifecycleSource;
class FilteredLecturesNotifier;
enum class LectureSort;

/// The dashboard's cards, one row per lecture, with what the list draws around them: the date section each falls
/// into (newest first only) and whether it opens or closes its section's box. A new list is applied as the
/// insertions, removals, moves and changes that lead to it, matched by lecture id, so a progress tick touches one
/// row and every delegate stays. The sections follow the calendar: the rows are grouped again one second after
/// each local midnight and whenever the app comes back to the foreground.
class LectureSectionsModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The dashboard list (`ProviderHandle { provider: "filteredLectures" }.notifier`); its order is the sort.
    Q_PROPERTY(QObject *lectures READ lectures WRITE setLectures NOTIFY lecturesChanged)
    Q_PROPERTY(bool selectionMode READ selectionMode WRITE setSelectionMode NOTIFY selectionModeChanged)
    /// Ids of the selected lectures.
    Q_PROPERTY(QStringList selectedIds READ selectedIds WRITE setSelectedIds NOTIFY selectedIdsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        LectureIdRole = Qt::UserRole + 1,
        /// The `Lecture` value.
        LectureRole,
        /// The `LectureRowView` value.
        RowRole,
        /// The heading of the row's section; empty for a section without one.
        SectionRole,
        FirstInSectionRole,
        LastInSectionRole,
        /// The card's date and, where it has one, its length: "화 09:05 · 1시간 5분".
        DateTextRole,
        SelectedRole,
    };

    explicit LectureSectionsModel(QObject *parent = nullptr);
    ~LectureSectionsModel() override;

    QObject *lectures() const;
    void setLectures(QObject *lectures);
    /// Applies `lectures`, already filtered and in `sort` order, without a notifier.
    void setLectureList(const QList<Lecture> &lectures, LectureSort sort);

    bool selectionMode() const { return m_selectionMode; }
    void setSelectionMode(bool selectionMode);
    QStringList selectedIds() const { return m_selectedIdList; }
    void setSelectedIds(const QStringList &ids);

    /// Regroups when `lifecycle` turns to resumed. A model made by QML takes the run's lifecycle by itself.
    void setLifecycle(AppLifecycleSource *lifecycle);

    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void lecturesChanged();
    void selectionModeChanged();
    void selectedIdsChanged();
    void countChanged();

private:
    struct Row;
    /// An unchanged row is kept from one list to the next, the same object.
    using RowPtr = std::shared_ptr<Row>;
    /// The rows of a new list, each marked when it shows something else than the row of its id before.
    struct Rows
    {
        std::vector<RowPtr> rows;
        std::vector<bool> changed;
    };
    /// What the rows are made from; kept so a regrouping can make them again.
    struct Input;

    void reloadFromNotifier();
    /// Makes the rows of the current input against the clock's now and applies them as a diff. A row whose lecture
    /// and place are unchanged is kept; `regroup` works every card's date group out again. A row's view and date
    /// text are left to its first display.
    void rebuild(bool regroup);
    void apply(Rows next);
    /// The removals, moves and insertions that give the rows the ids of `next` in its order.
    void applyStructure(const std::vector<RowPtr> &next);
    void regroup();
    void armMidnightTimer();

    QPointer<FilteredLecturesNotifier> m_source;
    QMetaObject::Connection m_sourceChanges;
    QPointer<AppLifecycleSource> m_lifecycle;
    QMetaObject::Connection m_lifecycleChanges;
    std::unique_ptr<Input> m_input;
    std::vector<RowPtr> m_rows;
    bool m_selectionMode = false;
    QStringList m_selectedIdList;
    QSet<QString> m_selectedIds;
    async::Timers::Id m_midnightTimer = 0;
};

} // namespace tavoni
