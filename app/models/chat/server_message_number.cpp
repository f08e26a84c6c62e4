/*
 * Reads the number out of a server message id one digit at a time, giving none at the first thing
 * that doesn't fit.
 */
#include "app/models/chat/server_message_number.h"

#include <QLatin1String>

#include <limits>

namespace tavoni {

std::optional<qint64> serverMessageNumber(const std::optional<QString> &serverId)
{
    static const QLatin1String prefix("msg_");
    if (!serverId || !serverId->startsWith(prefix) || serverId->size() == prefix.size())
        return std::nullopt;
    qint64 number = 0;
    for (const QChar c : QStringView(*serverId).sliced(prefix.size())) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tested before multiplying, as signed overflow is undefined. With 922337203685477580
        // held, a digit 7 still fits and an 8 is refused.
        if (number > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        number = number * 10 + digit;
    }
    return number;
}

} // namespace tavoni
