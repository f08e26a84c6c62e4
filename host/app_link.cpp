/*
 * Parses strictly, then compares schemes; QUrl lowercases them, so "COM.TAVONI.APP:x" passes too.
 */
#include "host/app_link.h"

#include <QUrl>

namespace tavoni::host {

bool isAppLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String(kAppLinkScheme);
}

} // namespace tavoni::host
