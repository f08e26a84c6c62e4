/*
 * Converts through milliseconds rounded towards the past, so an instant just before 1970 keeps its
 * day.
 */
#include "platform/time/local_date.h"

#include <QDateTime>

namespace tavoni::time {

QDate localDate(Instant at)
{
    return QDateTime::fromMSecsSinceEpoch(at.millis()).toLocalTime().date();
}

} // namespace tavoni::time
