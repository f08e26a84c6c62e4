#include "app/models/chat/chat_time.h"

#include "platform/time/iso8601.h"

#include <QDateTime>
#include <QTimeZone>

namespace tavoni {

namespace {

bool hasZoneDesignator(QStringView text)
{
    // The date part holds '-' itself, so only the part after the date/time separator can carry a zone.
    if (text.size() <= 10)
        return false;
    const QStringView clock = text.mid(11);
    return clock.contains(u'Z') || clock.contains(u'z') || clock.contains(u'+') || clock.contains(u'-');
}

/// The instant at which this device's clock shows the wall time that `wall` holds as if it were UTC.
time::Instant fromLocalWall(time::Instant wall)
{
    const std::int64_t millis = wall.millis();
    const std::int64_t belowMilli = wall.micros - millis * 1000;
    const QDateTime asUtc = QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc());
    const QDateTime local(asUtc.date(), asUtc.time(), QTimeZone::systemTimeZone());
    return time::Instant::fromMicros(local.toMSecsSinceEpoch() * 1000 + belowMilli);
}

} // namespace

std::optional<time::Instant> readChatTime(QStringView text)
{
    const std::optional<time::Instant> read = time::parseIso(text);
    if (!read || hasZoneDesignator(text))
        return read;
    return fromLocalWall(*read);
}

} // namespace tavoni
