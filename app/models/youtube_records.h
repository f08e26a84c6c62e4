#pragma once

#include <QString>
#include <QVariant>

namespace tavoni {

/// What the server found behind a pasted video link, shown before the lecture is made.
struct YoutubePreview
{
    QString canonicalUrl;
    QString title;
    QString channelTitle;
    qint64 durationSeconds = 0;
    QString thumbnailUrl;

    /// Throws ApiValidationException when the answer has no "video_id" text.
    static YoutubePreview fromJson(const QVariant &json);

    friend bool operator==(const YoutubePreview &, const YoutubePreview &) = default;
};

/// The answer to making a lecture from a video link.
struct YoutubeIngestResult
{
    /// The server already had a lecture for this video.
    bool alreadyExisted = false;

    static YoutubeIngestResult fromJson(const QVariant &json);
};

} // namespace tavoni
