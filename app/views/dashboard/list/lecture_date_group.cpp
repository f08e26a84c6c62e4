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
    return qHashMulti(seed, int(group.kind), group.year, group.month);
}

LectureDateGroup lectureDateGroup(time::Instant at, time::Instant now)
{
    const QDate day = local(at).date();
    const QDate today = local(now).date();
    if (day >= today)
        return { LectureDateGroupKind::today };
    if (day == today.addDays(-1))
        return { LectureDateGroupKind::yesterday };
    // Weeks start on Monday; QDate counts Monday as 1.
    const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
    if (day >= monday)
        return { LectureDateGroupKind::thisWeek };
    if (day >= monday.addDays(-7))
        return { LectureDateGroupKind::lastWeek };
    return { LectureDateGroupKind::month, day.year(), day.month() };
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
    const QDateTime when = local(at);
    switch (lectureDateGroup(at, now).kind) {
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
    if (day.year() == local(now).date().year())
        return QStringLiteral("%1.%2").arg(day.month()).arg(day.day());
    return QStringLiteral("%1.%2.%3").arg(day.year() % 100, 2, 10, QLatin1Char('0')).arg(day.month()).arg(day.day());
}

time::Instant nextLocalMidnight(time::Instant now)
{
    const QDate tomorrow = local(now).date().addDays(1);
    return time::Instant::fromMillis(QDateTime(tomorrow, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch());
}

} // namespace tavoni
