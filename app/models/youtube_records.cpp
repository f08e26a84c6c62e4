/*
 * Reads the server's two answers about a video link, strictly for "video_id" and leniently for the
 * rest.
 */
#include "app/models/youtube_records.h"

#include "app/core/api_response_validator.h"

namespace tavoni {

YoutubePreview YoutubePreview::fromJson(const QVariant &json)
{
    const ApiResponseValidator answer(json.toMap(), QStringLiteral("YoutubePreview"));
    answer.requireString(QStringLiteral("video_id"));
    // The values fill YoutubePreview by position, so their order must stay that of its fields.
    return {
        answer.optString(QStringLiteral("canonical_url")),
        answer.optString(QStringLiteral("title"), QStringLiteral("제목 없음")),
        answer.optString(QStringLiteral("channel_title")),
        answer.optInt(QStringLiteral("duration_seconds")),
        answer.optString(QStringLiteral("thumbnail_url")),
    };
}

YoutubeIngestResult YoutubeIngestResult::fromJson(const QVariant &json)
{
    // Only a real boolean counts: toBool() alone would also accept the text "true" or the number
    // 1. A missing key gives false.
    const QVariant existed = json.toMap().value(QStringLiteral("already_existed"));
    return { existed.typeId() == QMetaType::Bool && existed.toBool() };
}

} // namespace tavoni
