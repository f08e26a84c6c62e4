#include "platform/time/kst_day.h"

#include "platform/time/civil.h"

namespace tavoni::time {

namespace {

constexpr std::int64_t koreaOffsetMicros = 9 * 3600 * std::int64_t(1'000'000);

QString padded(std::int64_t value, int width)
{
    const QString digits = QStringLiteral("%1").arg(value < 0 ? -value : value, width, 10, QLatin1Char('0'));
    return value < 0 ? u'-' + digits : digits;
}

} // namespace

QString kstDay(Instant t)
{
    const CivilDate date = civilFromDays(splitDays(t.micros + koreaOffsetMicros).days);
    return padded(date.year, 4) + u'-' + padded(date.month, 2) + u'-' + padded(date.day, 2);
}

} // namespace tavoni::time
