/*
 * Sorts lecture times into the sections of a newest-first list and words the section titles and
 * card dates. The grouper turns one `now` into local day and week boundaries; `groupOf` then
 * compares plain instants against them and goes back to the calendar only for a month it does not
 * hold. The one-off functions build a grouper for a single call, while a caller with many times
 * keeps one and passes its group and year to the second `lectureShortDate`.
 */
#include "app/views/dashboard/list/lecture_date_group.h"

#include <QDate>
#include <QDateTime>
#include <QHashFunctions>

namespace tavoni {

namespace {

QDateTime local(time::Instant at)
{
    return QDateTime::fromMSecsSinceEpoch(at.millis()).toLocalTime();
}

QString timeOfDay(const QDateTime &at)
{
    return at.toString(QStringLiteral("HH:mm"));
}

// Indexed by `QDate::dayOfWeek() - 1`, so the order must stay Monday to Sunday: Sunday is 7 and
// reads entry 6.
const QString kWeekdayLetters[] = {
    QStringLiteral("월"),
    QStringLiteral("화"),
    QStringLiteral("수"),
    QStringLiteral("목"),
    QStringLiteral("금"),
    QStringLiteral("토"),
    QStringLiteral("일"),
};

} // namespace

size_t qHash(const LectureDateGroup &group, size_t seed) noexcept
{
    // Mixes the same three fields that equality compares, so equal groups hash alike.
    return qHashMulti(seed, int(group.kind), group.year, group.month);
}

LectureDateGroup lectureDateGroup(time::Instant at, time::Instant now)
{
    return LectureDateGrouper(now).groupOf(at);
}

LectureDateGrouper::LectureDateGrouper(time::Instant now)
{
    const QDate today = local(now).date();
    m_year = today.year();
    // The first instant of each day rather than its midnight: a zone may skip midnight when its clocks go forward.
    const auto start = [](const QDate &day) { return time::Instant::fromMillis(day.startOfDay().toMSecsSinceEpoch()); };
    m_today = start(today);
    m_yesterday = start(today.addDays(-1));
    // Weeks start on Monday; QDate counts Monday as 1.
    const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
    // With today Wednesday the 11th, `dayOfWeek()` is 3, so this week starts on Monday the 9th and
    // last week on the 2nd.
    m_thisWeek = start(monday);
    m_lastWeek = start(monday.addDays(-7));
}

LectureDateGroup LectureDateGrouper::groupOf(time::Instant at)
{
    // The tests run from the newest boundary down, and the first match wins. On a Monday, Sunday
    // is therefore "yesterday" although it lies in last week.
    if (at >= m_today)
        return { LectureDateGroupKind::today };
    if (at >= m_yesterday)
        return { LectureDateGroupKind::yesterday };
    if (at >= m_thisWeek)
        return { LectureDateGroupKind::thisWeek };
    if (at >= m_lastWeek)
        return { LectureDateGroupKind::lastWeek };
    // `m_month` starts out with the kind `today`, so the kind test keeps the unset bounds from
    // being used before the first lookup. The end is exclusive, as it is the first instant of the
    // next month.
    if (m_month.kind == LectureDateGroupKind::month && at >= m_monthStart && at < m_monthEnd)
        return m_month;
    const QDate day = local(at).date();
    const QDate first(day.year(), day.month(), 1);
    m_monthStart = time::Instant::fromMillis(first.startOfDay().toMSecsSinceEpoch());
    m_monthEnd = time::Instant::fromMillis(first.addMonths(1).startOfDay().toMSecsSinceEpoch());
    m_month = { LectureDateGroupKind::month, day.year(), day.month() };
    return m_month;
}

QString lectureDateGroupLabel(const LectureDateGroup &group, time::Instant now)
{
    switch (group.kind) {
    case LectureDateGroupKind::today:
        return QStringLiteral("오늘");
    case LectureDateGroupKind::yesterday:
        return QStringLiteral("어제");
    case LectureDateGroupKind::thisWeek:
        return QStringLiteral("이번 주");
    case LectureDateGroupKind::lastWeek:
        return QStringLiteral("지난주");
    case LectureDateGroupKind::month:
        break;
    }
    if (group.year == local(now).date().year())
        return QStringLiteral("%1월").arg(group.month);
    return QStringLiteral("%1년 %2월").arg(group.year).arg(group.month);
}

QString lectureShortDate(time::Instant at, time::Instant now)
{
    LectureDateGrouper grouper(now);
    return lectureShortDate(at, grouper.groupOf(at), grouper.year());
}

// `group` must be the one found for this same `at`: it alone picks the format, and nothing here
// checks that the two agree.
QString lectureShortDate(time::Instant at, const LectureDateGroup &group, int year)
{
    const QDateTime when = local(at);
    switch (group.kind) {
    case LectureDateGroupKind::today:
    case LectureDateGroupKind::yesterday:
        return timeOfDay(when);
    case LectureDateGroupKind::thisWeek:
    case LectureDateGroupKind::lastWeek:
        return kWeekdayLetters[when.date().dayOfWeek() - 1] + QLatin1Char(' ') + timeOfDay(when);
    case LectureDateGroupKind::month:
        break;
    }
    const QDate day = when.date();
    if (day.year() == year)
        return QStringLiteral("%1.%2").arg(day.month()).arg(day.day());
    // The year is padded to two digits, so 2025 gives "25" and 2005 gives "05"; month and day are
    // not padded.
    return QStringLiteral("%1.%2.%3").arg(day.year() % 100, 2, 10, QLatin1Char('0')).arg(day.month()).arg(day.day());
}

time::Instant nextLocalMidnight(time::Instant now)
{
    const QDate tomorrow = local(now).date().addDays(1);
    return time::Instant::fromMillis(QDateTime(tomorrow, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch());
}

} // namespace tavoni
