/*
 * Turns instants, second counts and waits into display texts. Calendar texts go through local(),
 * so day and hour follow the device's zone; durations are split by integer division.
 * recordingTitle is put together from shortDate and time, and relativeDay is the one function that
 * reads the clock.
 */
#include "app/core/formatters.h"

#include "platform/time/clock.h"

#include <QDateTime>

#include <cmath>

namespace tavoni::formatters {

namespace {

QString padded(qint64 n)
{
    // Two is a minimum width, not a limit: 5 gives "05" and 125 stays "125".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QDateTime local(time::Instant at)
{
    return QDateTime::fromMSecsSinceEpoch(at.millis()).toLocalTime();
}

QDate localDay(time::Instant at)
{
    return local(at).date();
}

} // namespace

QString timestamp(double seconds)
{
    const auto s = static_cast<qint64>(std::round(seconds)); // std::round rounds halves away from zero
    // Splitting after the rounding lets 59.6 become 60 and show as "01:00", not "00:60".
    return padded(s / 60) + QLatin1Char(':') + padded(s % 60);
}

QString duration(qint64 seconds)
{
    const qint64 h = seconds / 3600;
    const qint64 m = seconds % 3600 / 60;
    const qint64 s = seconds % 60;
    const QString minutesAndSeconds = padded(m) + QLatin1Char(':') + padded(s);
    return h < 1 ? minutesAndSeconds : QString::number(h) + QLatin1Char(':') + minutesAndSeconds;
}

QString durationText(qint64 seconds)
{
    const qint64 h = seconds / 3600;
    // Leftover seconds are dropped, not rounded: 59 gives 0 minutes, and 3659 counts as exactly
    // one hour.
    const qint64 m = seconds % 3600 / 60;
    if (h < 1)
        return QStringLiteral("%1분").arg(m);
    if (m < 1)
        return QStringLiteral("%1시간").arg(h);
    return QStringLiteral("%1시간 %2분").arg(h).arg(m);
}

QString date(time::Instant at)
{
    const QDate d = localDay(at);
    return QString::number(d.year()) + QLatin1Char('.') + padded(d.month()) + QLatin1Char('.') + padded(d.day());
}

QString shortDate(time::Instant at)
{
    const QDate d = localDay(at);
    return padded(d.year() % 100) + QLatin1Char('.') + padded(d.month()) + QLatin1Char('.') + padded(d.day());
}

QString time(time::Instant at)
{
    const QTime t = local(at).time();
    return padded(t.hour()) + QLatin1Char(':') + padded(t.minute());
}

QString recordingTitle(time::Instant at)
{
    return QStringLiteral("녹음 ") + shortDate(at) + QLatin1Char(' ') + time(at);
}

QString relativeDay(time::Instant at)
{
    const QDate day = localDay(at);
    const QDate today = localDay(time::clock().now());
    // Positive for past days. It counts calendar days, so 23:50 seen at 00:10 is already
    // yesterday. A future day is negative, misses both cases below and is shown as a date.
    const qint64 daysAgo = day.daysTo(today);
    if (daysAgo == 0)
        return QStringLiteral("오늘");
    if (daysAgo == 1)
        return QStringLiteral("어제");
    if (day.year() == today.year())
        return QStringLiteral("%1월 %2일").arg(day.month()).arg(day.day());
    return QStringLiteral("%1년 %2월 %3일").arg(day.year()).arg(day.month()).arg(day.day());
}

QString retryWait(std::chrono::microseconds wait)
{
    // The cast cuts fractions off, so 59.9 s still counts as under a minute.
    const qint64 s = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    if (s < 60)
        return {};
    // Rounds up to whole minutes: 61 s gives 2. From 3541 s on the result is 60, so the text
    // switches to the hour form slightly before a full hour.
    const qint64 m = (s + 59) / 60;
    if (m < 60)
        return QStringLiteral("약 %1분 뒤 자동 재개").arg(m);
    const qint64 h = m / 60;
    const qint64 r = m % 60;
    if (r == 0)
        return QStringLiteral("약 %1시간 뒤 자동 재개").arg(h);
    return QStringLiteral("약 %1시간 %2분 뒤 자동 재개").arg(h).arg(r);
}

} // namespace tavoni::formatters
