#include "app/core/video_link.h"

#include <QUrl>

namespace tavoni {

namespace {

bool isDomainOrSubdomain(const QString &host, QLatin1String domain)
{
    return host == domain || (host.endsWith(domain) && host.at(host.size() - domain.size() - 1) == QLatin1Char('.'));
}

} // namespace

bool looksLikeYoutubeUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.authority().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const QString host = url.host().toLower();
    return isDomainOrSubdomain(host, QLatin1String("youtu.be"))
        || isDomainOrSubdomain(host, QLatin1String("youtube.com"));
}

} // namespace tavoni
