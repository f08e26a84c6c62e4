/*
 * Compares two URLs by scheme, host and port.
 */
#include "app/services/api/backend_origin.h"

namespace tavoni {

namespace {

int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // With no port written, https counts as 443 and http as 80, so an explicit 443 still matches;
    // other schemes give -1.
    return url.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
}

} // namespace

bool isSameOrigin(const QUrl &url, const QUrl &base)
{
    return url.isValid() && !url.host().isEmpty() && url.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && effectivePort(url) == effectivePort(base);
}

} // namespace tavoni
