/*
 * Turns the dashboard's lectures into rows grouped in date sections and keeps them current with
 * small model changes instead of resets. Input arrives from the notifier or through
 * `setLectureList`, the selection setters change how rows look, and a timer shortly after local
 * midnight and the return of the app force a regrouping. All of these lead to `rebuild`, which
 * works out the complete new row list, reusing what it can from the present rows. `apply` then
 * turns `m_rows` into that list by removing, moving, inserting and changing, in that order, so
 * views keep the rows that stay.
 */
#include "app/views/dashboard/lecture_sections_model.h"

#include "app/navigation/app_lifecycle.h"
#include "app/providers/filtered_lectures_provider.h"
#include "app/providers/lecture_sort.h"
#include "app/views/dashboard/lecture_date_group.h"
#include "platform/async/guard.h"
#include "platform/state/provider_handle.h"
#include "platform/time/clock.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace tavoni {

namespace {

const QString logTag = QStringLiteral("[LectureSections] ");

// Without a time zone argument Qt converts to local time, so this is the user's calendar day.
QDate localDay(time::Instant at)
{
    return QDateTime::fromMSecsSinceEpoch(at.millis()).date();
}

/// Which of `targets` keep their place: a longest increasing run (as a set of positions), so every other row is
/// moved once and these never.
std::vector<bool> longestIncreasing(const std::vector<int> &targets)
{
    const int n = int(targets.size());
    std::vector<int> tails; // positions of the smallest tail of each run length
    std::vector<int> before(n, -1); // the previous position in the run ending here
    for (int i = 0; i < n; ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), targets[i],
            [&targets](int position, int value) { return targets[position] < value; });
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(n, false);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[i])
        kept[i] = true;
    return kept;
}

} // namespace

// One finished row, with everything `data` returns already worked out. The defaulted comparison
// covers all fields, so a field added here also takes part in deciding whether a row has changed.
struct LectureSectionsModel::Row
{
    Lecture lecture;
    LectureRowView view;
    LectureDateGroup group;
    QString section;
    bool first = false;
    bool last = false;
    QString dateText;
    bool selected = false;

    friend bool operator==(const Row &, const Row &) = default;
};

// The latest input is kept so that rows can be rebuilt when only the clock or the selection has
// changed.
struct LectureSectionsModel::Input
{
    QList<Lecture> lectures;
    LectureSort sort = LectureSort::newest;
    /// The local day and selection mode the kept rows were worked out for; either changing makes every row anew.
    QDate builtDay;
    bool builtSelectionMode = false;
};

LectureSectionsModel::LectureSectionsModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_input(std::make_unique<Input>())
{
    armMidnightTimer();
}

// The pending timer is cancelled because it would otherwise outlive the model.
LectureSectionsModel::~LectureSectionsModel()
{
    if (m_midnightTimer)
        async::timers().cancel(m_midnightTimer);
}

QObject *LectureSectionsModel::lectures() const
{
    return m_source.data();
}

void LectureSectionsModel::setLectures(QObject *lectures)
{
    auto *typed = qobject_cast<FilteredLecturesNotifier *>(lectures);
    if (typed == m_source)
        return;
    QObject::disconnect(m_sourceChanges);
    m_source = typed;
    if (typed)
        m_sourceChanges = connect(typed, &FilteredLecturesNotifier::lecturesChanged, this,
            async::guarded(logTag, this, &LectureSectionsModel::reloadFromNotifier));
    Q_EMIT lecturesChanged();
    reloadFromNotifier();
}

void LectureSectionsModel::reloadFromNotifier()
{
    // Without a source the list is emptied and the sort falls back to newest.
    if (m_source)
        setLectureList(m_source->lectures(), m_source->sort());
    else
        setLectureList({}, LectureSort::newest);
}

void LectureSectionsModel::setLectureList(const QList<Lecture> &lectures, LectureSort sort)
{
    // Compared before the stored sort is overwritten. A new sort makes every row afresh; a new
    // list alone lets unchanged rows be reused.
    const bool sortChanged = sort != m_input->sort;
    m_input->lectures = lectures;
    m_input->sort = sort;
    rebuild(sortChanged);
}

void LectureSectionsModel::setSelectionMode(bool selectionMode)
{
    if (selectionMode == m_selectionMode)
        return;
    m_selectionMode = selectionMode;
    Q_EMIT selectionModeChanged();
    // The row view is built with the selection mode as an argument, so no earlier view can be
    // reused.
    rebuild(true);
}

void LectureSectionsModel::setSelectedIds(const QStringList &ids)
{
    if (ids == m_selectedIdList)
        return;
    m_selectedIdList = ids;
    // The list is kept for comparing and reading back, the set for a quick lookup per row in
    // `rebuild`.
    m_selectedIds = QSet<QString>(ids.begin(), ids.end());
    Q_EMIT selectedIdsChanged();
    // Rows are reused here because selection is set separately for each one, so only rows whose
    // mark changed are reported to the view.
    rebuild(false);
}

void LectureSectionsModel::setLifecycle(AppLifecycleSource *lifecycle)
{
    QObject::disconnect(m_lifecycleChanges);
    m_lifecycle = lifecycle;
    if (!lifecycle)
        return;
    // A timer may have come late or not at all while the machine slept; coming back shows today's sections.
    m_lifecycleChanges = connect(
        lifecycle, &AppLifecycleSource::stateChanged, this, async::guarded(logTag, [this](AppLifecycleState state) {
            if (state == AppLifecycleState::resumed)
                regroup();
        }));
}

void LectureSectionsModel::componentComplete()
{
    // A lifecycle set before completion wins; the container is asked only when there is none.
    if (m_lifecycle)
        return;
    if (state::Container *container = state::containerServing(this))
        setLifecycle(container->read(appLifecycleProvider)->get());
}

void LectureSectionsModel::regroup()
{
    rebuild(true);
    // Arms again each time, because a timer covers just the next midnight and one that was armed
    // before a sleep may be wrong by now.
    armMidnightTimer();
}

void LectureSectionsModel::armMidnightTimer()
{
    // At most one timer is pending: an earlier one is cancelled before its id is overwritten. At
    // 23:59:30 the new delay is 31 seconds.
    if (m_midnightTimer)
        async::timers().cancel(m_midnightTimer);
    const time::Instant now = time::clock().now();
    // A second past midnight, so the new day has surely begun on the clock the rows read.
    const time::Micros delay = nextLocalMidnight(now) - now + std::chrono::seconds(1);
    m_midnightTimer = async::timers().start(delay, async::guarded(logTag, [self = QPointer(this)] {
        if (!self)
            return;
        // This timer has already fired, so its id is cleared before `regroup` arms the next one
        // and would try to cancel it.
        self->m_midnightTimer = 0;
        self->regroup();
    }));
}

void LectureSectionsModel::rebuild(bool regroup)
{
    // One reading of the clock serves the whole rebuild, so rows cannot fall on different sides of
    // midnight within one list.
    const time::Instant now = time::clock().now();
    const QDate today = localDay(now);
    // The date texts and groups depend on the day and the views on the selection mode, so a change
    // of either rules out reuse even when the caller did not ask for a regrouping.
    const bool fresh = regroup || today != m_input->builtDay || m_selectionMode != m_input->builtSelectionMode;
    m_input->builtDay = today;
    m_input->builtSelectionMode = m_selectionMode;

    // Points into `m_rows`, which stays untouched until `apply` at the end. It stays empty for a
    // fresh build, so every lookup below misses.
    QHash<QString, const Row *> previous;
    if (!fresh) {
        previous.reserve(qsizetype(m_rows.size()));
        for (const auto &row : m_rows)
            previous.insert(row->lecture.id, row.get());
    }
    // Only the newest-first order gets date sections. In any other order the rows form one block
    // with an empty section name.
    const bool dated = m_input->sort == LectureSort::newest;
    QHash<LectureDateGroup, QString> labels;
    QSet<QString> seen;
    seen.reserve(m_input->lectures.size());
    std::vector<std::unique_ptr<Row>> next;
    next.reserve(m_input->lectures.size());
    for (const Lecture &lecture : m_input->lectures) {
        // A card listed twice would make the diff ambiguous; the first one stands.
        if (seen.contains(lecture.id))
            continue;
        seen.insert(lecture.id);
        auto row = std::make_unique<Row>();
        const Row *before = previous.value(lecture.id);
        // The wait before a retry moves with the clock, so such a card is always worked out again.
        if (before && before->lecture == lecture && !lecture.nextAttemptAt) {
            row->view = before->view;
            row->group = before->group;
            row->dateText = before->dateText;
        } else {
            row->view = LectureRowView::of(lecture, m_selectionMode, now);
            row->group = lectureDateGroup(lecture.createdAt, now);
            row->dateText = lectureShortDate(lecture.createdAt, now);
            if (lecture.hasLength())
                row->dateText += QStringLiteral(" · ") + lecture.lengthText();
        }
        // Lecture and selection are set for reused rows too, since neither is part of what the
        // reuse copies.
        row->lecture = lecture;
        row->selected = m_selectedIds.contains(lecture.id);
        next.push_back(std::move(row));
    }
    // Needs the finished list, because a row's place in its section depends on both neighbours.
    // For groups X, X, Y the `first` flags are true, false, true and the `last` flags false, true,
    // true.
    for (size_t i = 0; i < next.size(); ++i) {
        Row &row = *next[i];
        if (dated) {
            row.first = i == 0 || next[i - 1]->group != row.group;
            if (row.first) {
                // The label is worked out once per group and then shared, however many rows fall
                // into it.
                auto label = labels.find(row.group);
                if (label == labels.end())
                    label = labels.insert(row.group, lectureDateGroupLabel(row.group, now));
                row.section = *label;
            } else {
                row.section = next[i - 1]->section;
            }
            row.last = i + 1 == next.size() || next[i + 1]->group != row.group;
        } else {
            row.first = i == 0;
            row.last = i + 1 == next.size();
        }
    }
    apply(std::move(next));
}

// Each step relies on the one before. After the removals every row left is also in `next`, after
// the moves those rows stand in the new order, and after the insertions both lists match id by id,
// so changes can be compared by index. Each begin and end call must enclose exactly the matching
// edit of `m_rows`. Ids in `next` must be unique, which `rebuild` ensures.
void LectureSectionsModel::apply(std::vector<std::unique_ptr<Row>> next)
{
    const int countBefore = count();
    QHash<QString, int> nextIndex;
    nextIndex.reserve(qsizetype(next.size()));
    for (int i = 0; i < int(next.size()); ++i)
        nextIndex.insert(next[i]->lecture.id, i);

    // Removals, last first, a run of neighbours at a time.
    for (int end = int(m_rows.size()) - 1; end >= 0; --end) {
        if (nextIndex.contains(m_rows[end]->lecture.id))
            continue;
        // With rows A, B, C, D and a new list A, D, the scan stops at C, `begin` moves back to B,
        // and rows 1 to 2 go in one step. Working from the end leaves the indexes still to be
        // visited valid.
        int begin = end;
        while (begin > 0 && !nextIndex.contains(m_rows[begin - 1]->lecture.id))
            --begin;
        beginRemoveRows({}, begin, end);
        m_rows.erase(m_rows.begin() + begin, m_rows.begin() + end + 1);
        endRemoveRows();
        end = begin;
    }

    // Moves: the rows that stay are ranked by their place among the staying rows of the new list; the longest run
    // already in order stays put and each other row goes right after the row that precedes it there.
    std::vector<const QString *> stayingOrder; // ids of staying rows in new order
    stayingOrder.reserve(m_rows.size());
    QHash<QString, int> rank;
    rank.reserve(qsizetype(m_rows.size()));
    {
        QSet<QString> staying;
        staying.reserve(qsizetype(m_rows.size()));
        for (const auto &row : m_rows)
            staying.insert(row->lecture.id);
        for (const auto &row : next) {
            if (staying.contains(row->lecture.id)) {
                rank.insert(row->lecture.id, int(stayingOrder.size()));
                stayingOrder.push_back(&row->lecture.id);
            }
        }
    }
    // The present order expressed as new ranks: rows C, A, B that should read A, B, C give 2, 0,
    // 1.
    std::vector<int> ranks;
    ranks.reserve(m_rows.size());
    for (const auto &row : m_rows)
        ranks.push_back(rank.value(row->lecture.id));
    const std::vector<bool> inPlace = longestIncreasing(ranks);
    std::vector<int> movers;
    for (size_t i = 0; i < ranks.size(); ++i) {
        if (!inPlace[i])
            movers.push_back(ranks[i]);
    }
    // Lowest rank first, so the row a mover is placed behind has already reached its own place.
    std::sort(movers.begin(), movers.end());
    // Searched anew each time because every move shifts positions. The cost is one pass over the
    // rows per lookup, which is why as few rows as possible are moved.
    const auto positionOf = [this](const QString &id) {
        for (int i = 0; i < int(m_rows.size()); ++i) {
            if (m_rows[i]->lecture.id == id)
                return i;
        }
        return -1;
    };
    for (int moverRank : movers) {
        const int from = positionOf(*stayingOrder[moverRank]);
        // `to` is counted as before the move, the way `beginMoveRows` expects it. In the order C,
        // A, B the mover C has `from` 0 and `to` 3 and ends at index 2.
        const int to = moverRank == 0 ? 0 : positionOf(*stayingOrder[moverRank - 1]) + 1;
        // Both values mean the row already stands there, and Qt rejects such a move.
        if (to == from || to == from + 1)
            continue;
        beginMoveRows({}, from, from, {}, to);
        // Rotating by one shifts the rows in between and keeps their order, matching the single
        // move announced to the view.
        if (to > from)
            std::rotate(m_rows.begin() + from, m_rows.begin() + from + 1, m_rows.begin() + to);
        else
            std::rotate(m_rows.begin() + to, m_rows.begin() + from, m_rows.begin() + from + 1);
        endMoveRows();
    }

    // Insertions, a run of new neighbours at a time; the rows before each run are already the new list's.
    for (int i = 0; i < int(next.size()); ++i) {
        if (i < int(m_rows.size()) && m_rows[i]->lecture.id == next[i]->lecture.id)
            continue;
        int end = i;
        // `rank` holds only staying rows, so the run of new rows ends at the first id found in it.
        while (end + 1 < int(next.size()) && !rank.contains(next[end + 1]->lecture.id))
            ++end;
        beginInsertRows({}, i, end);
        for (int j = i; j <= end; ++j)
            m_rows.insert(m_rows.begin() + j, std::move(next[j]));
        endInsertRows();
        i = end;
    }

    // Changes, a run of neighbours at a time.
    for (int i = 0; i < int(next.size()); ++i) {
        // A null entry was handed over during insertion and is already current. The others are
        // staying rows, replaced only when some field differs.
        if (!next[i] || *next[i] == *m_rows[i])
            continue;
        int end = i;
        while (end + 1 < int(next.size()) && next[end + 1] && !(*next[end + 1] == *m_rows[end + 1]))
            ++end;
        for (int j = i; j <= end; ++j)
            m_rows[j] = std::move(next[j]);
        // No roles are named, so views treat every role of these rows as changed.
        Q_EMIT dataChanged(index(i), index(end));
        i = end;
    }
    // Compared with the count at the start, so replacing one card with another sends no signal.
    if (count() != countBefore)
        Q_EMIT countChanged();
}

int LectureSectionsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant LectureSectionsModel::data(const QModelIndex &index, int role) const
{
    // The invalid index and rows past the end give an empty value instead of reading outside
    // `m_rows`.
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row &row = *m_rows[size_t(index.row())];
    switch (role) {
    case LectureIdRole:
        return row.lecture.id;
    case LectureRole:
        return QVariant::fromValue(row.lecture);
    case RowRole:
        return QVariant::fromValue(row.view);
    case SectionRole:
        return row.section;
    case FirstInSectionRole:
        return row.first;
    case LastInSectionRole:
        return row.last;
    case DateTextRole:
        return row.dateText;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> LectureSectionsModel::roleNames() const
{
    return {
        { LectureIdRole, "lectureId" },
        { LectureRole, "lecture" },
        { RowRole, "row" },
        { SectionRole, "section" },
        { FirstInSectionRole, "firstInSection" },
        { LastInSectionRole, "lastInSection" },
        { DateTextRole, "dateText" },
        { SelectedRole, "selected" },
    };
}

} // namespace tavoni
