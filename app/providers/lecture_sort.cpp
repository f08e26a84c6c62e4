#include "app/providers/lecture_sort.h"

#include "platform/async/guard.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"
#include "platform/state/overrides.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

namespace tavoni {

namespace {

const QString tag = QStringLiteral("[LectureSort] ");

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
    switch (sort) {
    case LectureSort::newest:
        std::stable_sort(cards.begin(), cards.end(), newerFirst);
        break;
    case LectureSort::oldest:
        std::stable_sort(
            cards.begin(), cards.end(), [](const Lecture &a, const Lecture &b) { return a.createdAt < b.createdAt; });
        break;
    case LectureSort::title:
        // Code-unit order of the lower-cased titles, not the locale's collation.
        std::stable_sort(cards.begin(), cards.end(),
            [](const Lecture &a, const Lecture &b) { return a.title.toLower() < b.title.toLower(); });
        break;
    case LectureSort::lastOpened:
        std::stable_sort(cards.begin(), cards.end(), lastOpenedFirst);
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
        log::write(tag + QStringLiteral("정렬 순서를 읽지 못했어요: ") + QString::fromUtf8(error.what()));
    }
}

void LectureSortNotifier::set(LectureSort sort)
{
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
        log::write(tag + QStringLiteral("정렬 순서를 저장하지 못했어요"));
}

void LectureSortNotifier::set(const QString &name)
{
    async::guard(tag, [&] {
        if (const std::optional<LectureSort> sort = lectureSortFromName(name))
            set(*sort);
    });
}

const state::Provider<LectureSortNotifier> lectureSortProvider { QStringLiteral("lectureSort"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) { return new LectureSortNotifier(ref, nullptr); } };

state::Overrides &withLectureSortPreferences(state::Overrides &overrides, prefs::Preferences &preferences)
{
    prefs::Preferences *stored = &preferences;
    return overrides.with(
        lectureSortProvider, [stored](state::Ref &ref) { return new LectureSortNotifier(ref, stored); });
}

} // namespace tavoni
