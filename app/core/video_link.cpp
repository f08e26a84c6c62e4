/*
 * Accepts a text as a video link by parsing it strictly, then checking scheme and host; the path
 * is not looked at.
 */
#include "app/core/video_link.h"

#include "app/core/youtube_hosts.h"

#include <QUrl>

namespace tavoni {

bool looksLikeYoutubeUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QUrl url(trimmed, QUrl::StrictMode);
    // "https:youtube.com" parses as a path without an authority.
    if (!url.isValid() || url.authority().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return isYoutubeLinkHost(url.host().toLower());
}

} // namespace tavoni
