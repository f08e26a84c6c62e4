#include "app/views/dashboard/list/lecture_sections_model.h"

#include "app/navigation/app_lifecycle.h"
#include "app/providers/filtered_lectures_provider.h"
#include "app/providers/lecture_sort.h"
#include "app/views/dashboard/list/lecture_date_group.h"
#include "platform/async/guard.h"
#include "platform/state/provider_handle.h"
#include "platform/time/clock.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace tavoni {

namespace {

const QString logTag = QStringLiteral("[LectureSections] ");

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

/// Whether a card grouped as `group` in the local year `year` shows the date text it showed grouped as `before` in
/// `beforeYear`: the text follows the group, and for an older month whether that month lies in the current year.
bool showsSameDate(const LectureDateGroup &before, int beforeYear, const LectureDateGroup &group, int year)
{
    return group == before
        && (group.kind != LectureDateGroupKind::month || (group.year == year) == (group.year == beforeYear));
}

} // namespace

struct LectureSectionsModel::Row
{
    /// The lecture in the model's current list; a row kept for the next list is pointed at that list's copy.
    const Lecture *lecture = nullptr;
    LectureDateGroup group;
    QString section;
    bool first = false;
    bool last = false;
    bool selected = false;
    /// The local year of the clock the row was grouped by: a date in it is shown without its year.
    int year = 0;
    /// The card's view and date text (null until then), made when the row is first shown: a list of thousands is
    /// mostly never scrolled to. A row that is kept, or made again for the same view or date, keeps them.
    mutable std::shared_ptr<const LectureRowView> view;
    mutable QString dateText;
};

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
    async::guard(logTag, [&] {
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
    });
}

void LectureSectionsModel::reloadFromNotifier()
{
    if (m_source)
        setLectureList(m_source->lectures(), m_source->sort());
    else
        setLectureList({}, LectureSort::newest);
}

void LectureSectionsModel::setLectureList(const QList<Lecture> &lectures, LectureSort sort)
{
    // The rows point into the list they were made from, so it stays until they point into the new one.
    const QList<Lecture> before = std::exchange(m_input->lectures, lectures);
    // Another order changes which rows neighbour, not any card's date or view.
    m_input->sort = sort;
    rebuild(false);
}

void LectureSectionsModel::setSelectionMode(bool selectionMode)
{
    async::guard(logTag, [&] {
        if (selectionMode == m_selectionMode)
            return;
        m_selectionMode = selectionMode;
        Q_EMIT selectionModeChanged();
        rebuild(false);
    });
}

void LectureSectionsModel::setSelectedIds(const QStringList &ids)
{
    async::guard(logTag, [&] {
        if (ids == m_selectedIdList)
            return;
        m_selectedIdList = ids;
        m_selectedIds = QSet<QString>(ids.begin(), ids.end());
        Q_EMIT selectedIdsChanged();
        rebuild(false);
    });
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
    async::guard(logTag, [&] {
        if (m_lifecycle)
            return;
        if (state::Container *container = state::containerServing(this))
            setLifecycle(container->read(appLifecycleProvider)->get());
    });
}

void LectureSectionsModel::regroup()
{
    rebuild(true);
    armMidnightTimer();
}

void LectureSectionsModel::armMidnightTimer()
{
    if (m_midnightTimer)
        async::timers().cancel(m_midnightTimer);
    const time::Instant now = time::clock().now();
    // A second past midnight, so the new day has surely begun on the clock the rows read.
    const time::Micros delay = nextLocalMidnight(now) - now + std::chrono::seconds(1);
    m_midnightTimer = async::timers().start(delay, async::guarded(logTag, [self = QPointer(this)] {
        if (!self)
            return;
        self->m_midnightTimer = 0;
        self->regroup();
    }));
}

void LectureSectionsModel::rebuild(bool regroup)
{
    const time::Instant now = time::clock().now();
    const QDate today = localDay(now);
    // Each card's date group is worked out again on a new day or when asked.
    const bool redate = regroup || today != m_input->builtDay;
    // The selection mode changes only the cards with buttons of their own.
    const bool newSelectionMode = m_selectionMode != m_input->builtSelectionMode;
    m_input->builtDay = today;
    m_input->builtSelectionMode = m_selectionMode;
    const QList<Lecture> &lectures = m_input->lectures;
    LectureDateGrouper grouper(now);

    // A progress tick leaves every id in its place: the earlier rows are then found by position, and no id can be
    // listed twice.
    bool aligned = qsizetype(m_rows.size()) == lectures.size();
    for (qsizetype i = 0; aligned && i < lectures.size(); ++i)
        aligned = m_rows[size_t(i)]->lecture->id == lectures[i].id;
    QHash<QString, int> previous;
    QSet<QString> seen;
    if (!aligned) {
        previous.reserve(qsizetype(m_rows.size()));
        for (int i = 0; i < int(m_rows.size()); ++i)
            previous.insert(m_rows[size_t(i)]->lecture->id, i);
        seen.reserve(lectures.size());
    }

    struct Entry
    {
        const Lecture *lecture;
        const RowPtr *before;
        bool sameLecture;
        LectureDateGroup group;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(lectures.size()));
    for (qsizetype i = 0; i < lectures.size(); ++i) {
        const Lecture &lecture = lectures[i];
        const RowPtr *before = nullptr;
        if (aligned) {
            before = &m_rows[size_t(i)];
        } else {
            // A card listed twice would make the diff ambiguous; the first one stands.
            if (seen.contains(lecture.id))
                continue;
            seen.insert(lecture.id);
            const int at = previous.value(lecture.id, -1);
            before = at < 0 ? nullptr : &m_rows[size_t(at)];
        }
        const bool sameLecture = before && ((*before)->lecture == &lecture || *(*before)->lecture == lecture);
        const LectureDateGroup group = sameLecture && !redate ? (*before)->group : grouper.groupOf(lecture.createdAt);
        entries.push_back({ &lecture, before, sameLecture, group });
    }

    const bool dated = m_input->sort == LectureSort::newest;
    QHash<LectureDateGroup, QString> labels;
    Rows next;
    next.rows.reserve(entries.size());
    next.changed.reserve(entries.size());
    QString section;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries[i];
        const Lecture &lecture = *entry.lecture;
        bool first = i == 0;
        bool last = i + 1 == entries.size();
        if (dated) {
            first = first || entries[i - 1].group != entry.group;
            last = last || entries[i + 1].group != entry.group;
            if (first) {
                auto label = labels.find(entry.group);
                if (label == labels.end())
                    label = labels.insert(entry.group, lectureDateGroupLabel(entry.group, now));
                section = *label;
            }
        }
        const bool selected = m_selectedIds.contains(lecture.id);
        const Row *before = entry.before ? entry.before->get() : nullptr;
        const bool sameDate
            = entry.sameLecture && showsSameDate(before->group, before->year, entry.group, grouper.year());
        // The wait before a retry moves with the clock, so such a card is always worked out again.
        const bool sameView
            = entry.sameLecture && !lecture.nextAttemptAt && !(newSelectionMode && lectureRowHasOwnButtons(lecture));
        const bool samePlace = before && before->section == section && before->first == first && before->last == last
            && before->selected == selected;
        if (sameDate && sameView && samePlace) {
            (*entry.before)->lecture = &lecture;
            next.rows.push_back(*entry.before);
            next.changed.push_back(false);
            continue;
        }
        auto row = std::make_shared<Row>(Row { &lecture, entry.group, section, first, last, selected, grouper.year() });
        if (sameDate)
            row->dateText = before->dateText;
        if (sameView)
            row->view = before->view;
        else if (lecture.nextAttemptAt)
            // Made now, against this list's clock, so that a card whose wait still reads the same is left alone.
            row->view = std::make_shared<const LectureRowView>(LectureRowView::of(lecture, m_selectionMode, now));
        bool changed = !sameDate || !samePlace;
        if (!changed && !sameView)
            changed = !lecture.nextAttemptAt || !before->view || *before->view != *row->view;
        next.rows.push_back(std::move(row));
        next.changed.push_back(changed);
    }
    apply(std::move(next));
}

void LectureSectionsModel::applyStructure(const std::vector<RowPtr> &next)
{
    if (m_rows.empty()) {
        // The first list, or the first after an empty one: every row is new.
        beginInsertRows({}, 0, int(next.size()) - 1);
        m_rows = next;
        endInsertRows();
        return;
    }

    QHash<QString, int> nextIndex;
    nextIndex.reserve(qsizetype(next.size()));
    for (int i = 0; i < int(next.size()); ++i)
        nextIndex.insert(next[i]->lecture->id, i);

    // Removals, last first, a run of neighbours at a time.
    for (int end = int(m_rows.size()) - 1; end >= 0; --end) {
        if (nextIndex.contains(m_rows[end]->lecture->id))
            continue;
        int begin = end;
        while (begin > 0 && !nextIndex.contains(m_rows[begin - 1]->lecture->id))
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
            staying.insert(row->lecture->id);
        for (const auto &row : next) {
            if (staying.contains(row->lecture->id)) {
                rank.insert(row->lecture->id, int(stayingOrder.size()));
                stayingOrder.push_back(&row->lecture->id);
            }
        }
    }
    std::vector<int> ranks;
    ranks.reserve(m_rows.size());
    for (const auto &row : m_rows)
        ranks.push_back(rank.value(row->lecture->id));
    const std::vector<bool> inPlace = longestIncreasing(ranks);
    std::vector<int> movers;
    for (size_t i = 0; i < ranks.size(); ++i) {
        if (!inPlace[i])
            movers.push_back(ranks[i]);
    }
    std::sort(movers.begin(), movers.end());
    const auto positionOf = [this](const QString &id) {
        for (int i = 0; i < int(m_rows.size()); ++i) {
            if (m_rows[i]->lecture->id == id)
                return i;
        }
        return -1;
    };
    for (int moverRank : movers) {
        const int from = positionOf(*stayingOrder[moverRank]);
        const int to = moverRank == 0 ? 0 : positionOf(*stayingOrder[moverRank - 1]) + 1;
        if (to == from || to == from + 1)
            continue;
        beginMoveRows({}, from, from, {}, to);
        if (to > from)
            std::rotate(m_rows.begin() + from, m_rows.begin() + from + 1, m_rows.begin() + to);
        else
            std::rotate(m_rows.begin() + to, m_rows.begin() + from, m_rows.begin() + from + 1);
        endMoveRows();
    }

    // Insertions, a run of new neighbours at a time; the rows before each run are already the new list's.
    for (int i = 0; i < int(next.size()); ++i) {
        if (i < int(m_rows.size()) && m_rows[i]->lecture->id == next[i]->lecture->id)
            continue;
        int end = i;
        while (end + 1 < int(next.size()) && !rank.contains(next[end + 1]->lecture->id))
            ++end;
        beginInsertRows({}, i, end);
        for (int j = i; j <= end; ++j)
            m_rows.insert(m_rows.begin() + j, next[j]);
        endInsertRows();
        i = end;
    }
}

void LectureSectionsModel::apply(Rows next)
{
    const int countBefore = count();
    bool aligned = next.rows.size() == m_rows.size();
    for (size_t i = 0; aligned && i < next.rows.size(); ++i)
        aligned = next.rows[i]->lecture->id == m_rows[i]->lecture->id;
    if (!aligned)
        applyStructure(next.rows);

    // Changes, a run of neighbours at a time. After the structure the row here has the id of the next one: an
    // inserted row is the next one itself, a kept row the same object.
    const auto changed = [this, &next](size_t i) {
        if (next.rows[i] == m_rows[i])
            return false;
        m_rows[i] = next.rows[i];
        return bool(next.changed[i]);
    };
    for (size_t i = 0; i < next.rows.size(); ++i) {
        if (!changed(i))
            continue;
        size_t end = i;
        while (end + 1 < next.rows.size() && changed(end + 1))
            ++end;
        Q_EMIT dataChanged(index(int(i)), index(int(end)));
        i = end;
    }
    if (count() != countBefore)
        Q_EMIT countChanged();
}

int LectureSectionsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant LectureSectionsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row &row = *m_rows[size_t(index.row())];
    switch (role) {
    case LectureIdRole:
        return row.lecture->id;
    case LectureRole:
        return QVariant::fromValue(*row.lecture);
    case RowRole:
        if (!row.view)
            row.view = std::make_shared<const LectureRowView>(
                LectureRowView::of(*row.lecture, m_selectionMode, time::clock().now()));
        return QVariant::fromValue(*row.view);
    case SectionRole:
        return row.section;
    case FirstInSectionRole:
        return row.first;
    case LastInSectionRole:
        return row.last;
    case DateTextRole:
        if (row.dateText.isNull()) {
            row.dateText = lectureShortDate(row.lecture->createdAt, row.group, row.year);
            if (row.lecture->hasLength())
                row.dateText += QStringLiteral(" · ") + row.lecture->lengthText();
        }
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
