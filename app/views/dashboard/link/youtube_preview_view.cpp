#include "app/views/dashboard/link/youtube_preview_view.h"

#include "app/core/formatters.h"

namespace tavoni {

namespace {

/// Shorter videos are refused by the server; the dialog only warns, since the length it shows may be off.
constexpr qint64 shortestYoutubeIngestSeconds = 30;

} // namespace

QString tooLongForServerMessage()
{
    return formatters::durationText(longestYoutubeIngestSeconds) + QStringLiteral("까지만 정리할 수 있어요");
}

YoutubePreviewView::YoutubePreviewView(YoutubePreview preview, QObject *parent)
    : QObject(parent)
    , m_preview(std::move(preview))
{
}

QString YoutubePreviewView::details() const
{
    const QString duration = formatters::durationText(m_preview.durationSeconds);
    return m_preview.channelTitle.isEmpty() ? duration : m_preview.channelTitle + QStringLiteral(" · ") + duration;
}

QUrl YoutubePreviewView::thumbnail() const
{
    // The link comes from the server and is loaded as it is: a relative path, a local file or another scheme would
    // read something of this computer or of the app instead of a picture on the web.
    const QUrl url(m_preview.thumbnailUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

QString YoutubePreviewView::notice() const
{
    const qint64 d = m_preview.durationSeconds;
    if (d >= 1 && d < shortestYoutubeIngestSeconds)
        return QStringLiteral("30초보다 짧은 영상은 정리할 수 없어요");
    if (d > longestYoutubeIngestSeconds)
        return tooLongForServerMessage();
    return {};
}

} // namespace tavoni
