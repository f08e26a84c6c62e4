/*
 * Turns a lecture's source into a video id and an id into a watch link. A source that is not a
 * bare id goes through URL checks, then the host table, whose entry decides which page forms are
 * tried on the path.
 */
#include "app/core/youtube_video_id.h"

#include "app/core/youtube_hosts.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace tavoni {

namespace {

// The one segment after `prefix` in `path`, when the path is exactly the prefix and that segment.
QString segmentAfter(const QString &path, QLatin1String prefix)
{
    if (!path.startsWith(prefix))
        return {};
    // A further slash refuses the path, so "/embed/abcdefghijk/" gives nothing, while
    // "/embed/abcdefghijk" gives "abcdefghijk".
    const QString rest = path.mid(prefix.size());
    return rest.contains(QLatin1Char('/')) ? QString() : rest;
}

std::optional<QString> idOnPage(const QUrl &url, const YoutubeHost &host)
{
    const QString path = url.path(QUrl::FullyDecoded);
    QString candidate;
    if (host.serves(YoutubePageForm::watch) && path == QLatin1String("/watch"))
        candidate = QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    else if (host.serves(YoutubePageForm::embed))
        candidate = segmentAfter(path, QLatin1String("/embed/"));
    if (candidate.isEmpty() && host.serves(YoutubePageForm::shorts))
        candidate = segmentAfter(path, QLatin1String("/shorts/"));
    if (candidate.isEmpty() && host.serves(YoutubePageForm::shortLink))
        candidate = segmentAfter(path, QLatin1String("/"));
    // Also catches the empty candidate left when no form matched.
    if (!isYoutubeVideoId(candidate))
        return std::nullopt;
    return candidate;
}

} // namespace

bool isYoutubeVideoId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    return pattern.match(text).hasMatch();
}

std::optional<QString> youtubeVideoIdOf(const QString &source)
{
    if (source.size() == 11 && !source.contains(QLatin1String("http")))
        return source;
    const QUrl url(source.trimmed(), QUrl::StrictMode);
    // Only the service's own secure pages: a plain-http link or another port is not the service's page.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || (url.port() != -1 && url.port() != 443))
        return std::nullopt;
    // QUrl gives the host in lower case, as the exact lookup needs.
    const YoutubeHost *host = youtubeHostNamed(url.host());
    if (!host)
        return std::nullopt;
    return idOnPage(url, *host);
}

QUrl youtubeWatchUrl(const QString &videoId)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QLatin1String(youtubeWatchHost));
    url.setPath(QStringLiteral("/watch"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), videoId);
    url.setQuery(query);
    return url;
}

} // namespace tavoni
