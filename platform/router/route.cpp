/*
 * Fits a path to a route pattern segment by segment, stopping at the first mismatch and collecting
 * decoded parameters on the way.
 */
#include "platform/router/route.h"

#include <QStringList>

namespace tavoni::router {

std::optional<QVariantMap> matchPattern(const QString &pattern, const QString &path)
{
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList have = path.split(QLatin1Char('/'));
    if (want.size() != have.size())
        return std::nullopt;
    QVariantMap params;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(QLatin1Char(':'))) {
            if (have[i].isEmpty())
                return std::nullopt;
            // Decoded only after the split, so "%2F" in a segment becomes a slash within the
            // value.
            params.insert(want[i].mid(1), QUrl::fromPercentEncoding(have[i].toUtf8()));
        } else if (want[i] != have[i]) {
            return std::nullopt;
        }
    }
    return params;
}

} // namespace tavoni::router
