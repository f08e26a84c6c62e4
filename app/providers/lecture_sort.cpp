#include "app/providers/lecture_sort.h"

#include "platform/async/guard.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"
#include "platform/state/overrides.h"

#include <algorithm>
#include <array>
#include <exception>
#include <numeric>
#include <utility>
#include <vector>

namespace tavoni {

namespace {

const QString lectureSortTag = QStringLiteral("[LectureSort] ");

constexpr std::array<std::pair<LectureSort, const char *>, 4> names { {
    { LectureSort::newest, "newest" },
    { LectureSort::oldest, "oldest" },
    { LectureSort::title, "title" },
    { LectureSort::lastOpened, "lastOpened" },
} };

bool newerFirst(const Lecture &a, const Lecture &b)
{
    return a.createdAt > b.createdAt;
}

bool lastOpenedFirst(const Lecture &a, const Lecture &b)
{
    if (a.lastAccessedAt.has_value() != b.lastAccessedAt.has_value())
        return a.lastAccessedAt.has_value();
    if (a.lastAccessedAt)
        return *a.lastAccessedAt > *b.lastAccessedAt;
    return newerFirst(a, b);
}

/// Puts the card at `order[i]` in place `i`. A card is large: sorting positions and moving each card along its
/// cycle once beats sorting the cards themselves, and needs no second list.
void applyOrder(QList<Lecture> &cards, const std::vector<qsizetype> &order)
{
    std::vector<bool> placed(order.size(), false);
    for (qsizetype start = 0; start < qsizetype(order.size()); ++start) {
        if (placed[start] || order[start] == start) {
            placed[start] = true;
            continue;
        }
        Lecture held = std::move(cards[start]);
        qsizetype at = start;
        for (;;) {
            placed[at] = true;
            const qsizetype from = order[at];
            if (from == start) {
                cards[at] = std::move(held);
                break;
            }
            cards[at] = std::move(cards[from]);
            at = from;
        }
    }
}

/// Sorts `cards` in place, ties in their former order.
template<class Before> void stableSortCards(QList<Lecture> &cards, Before before)
{
    std::vector<qsizetype> order(cards.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return before(a, b); });
    applyOrder(cards, order);
}

} // namespace

QString lectureSortName(LectureSort sort)
{
    for (const auto &[value, name] : names) {
        if (value == sort)
            return QString::fromLatin1(name);
    }
    return QString();
}

std::optional<LectureSort> lectureSortFromName(const QString &name)
{
    for (const auto &[value, stored] : names) {
        if (name == QLatin1String(stored))
            return value;
    }
    return std::nullopt;
}

QList<Lecture> applyLectureSort(QList<Lecture> cards, LectureSort sort)
{
    const QList<Lecture> &read = cards;
    switch (sort) {
    case LectureSort::newest:
        stableSortCards(cards, [&](qsizetype a, qsizetype b) { return newerFirst(read[a], read[b]); });
        break;
    case LectureSort::oldest:
        stableSortCards(cards, [&](qsizetype a, qsizetype b) { return read[a].createdAt < read[b].createdAt; });
        break;
    case LectureSort::title: {
        // Code-unit order of the lower-cased titles, not the locale's collation; each title lowered once.
        std::vector<QString> keys;
        keys.reserve(read.size());
        for (const Lecture &card : read)
            keys.push_back(card.title.toLower());
        stableSortCards(cards, [&](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
        break;
    }
    case LectureSort::lastOpened:
        stableSortCards(cards, [&](qsizetype a, qsizetype b) { return lastOpenedFirst(read[a], read[b]); });
        break;
    }
    return cards;
}

LectureSortNotifier::LectureSortNotifier(state::Ref ref, prefs::Preferences *preferences)
    : m_ref(std::move(ref))
    , m_preferences(preferences)
{
    // The preference store answers at once, so the stored order is in force before anyone reads it.
    restore();
}

void LectureSortNotifier::restore()
{
    if (!m_preferences)
        return;
    try {
        if (const std::optional<QString> stored = m_preferences->getString(preferenceKey)) {
            if (const std::optional<LectureSort> sort = lectureSortFromName(*stored))
                m_state = *sort;
        }
    } catch (const std::exception &error) {
        // An unreadable store keeps the default order.
        log::write(lectureSortTag + QStringLiteral("정렬 순서를 읽지 못했어요: ") + QString::fromUtf8(error.what()));
    }
}

void LectureSortNotifier::set(LectureSort sort)
{
    async::guard(lectureSortTag, [&] {
        if (sort != m_state) {
            m_state = sort;
            Q_EMIT stateChanged();
        }
        if (!m_preferences)
            return;
        bool written = false;
        try {
            written = m_preferences->setString(preferenceKey, lectureSortName(sort));
        } catch (const std::exception &) {
        }
        if (!written)
            log::write(lectureSortTag + QStringLiteral("정렬 순서를 저장하지 못했어요"));
    });
}

void LectureSortNotifier::set(const QString &name)
{
    async::guard(lectureSortTag, [&] {
        if (const std::optional<LectureSort> sort = lectureSortFromName(name))
            set(*sort);
    });
}

const state::Provider<LectureSortNotifier> lectureSortProvider { QStringLiteral("lectureSort"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) { return new LectureSortNotifier(ref, nullptr); } };

state::Overrides &withLectureSortPreferences(state::Overrides &overrides, prefs::Preferences &preferences)
{
    prefs::Preferences *stored = &preferences;
    return overrides.install(
        lectureSortProvider, [stored](state::Ref &ref) { return new LectureSortNotifier(ref, stored); });
}

} // namespace tavoni
