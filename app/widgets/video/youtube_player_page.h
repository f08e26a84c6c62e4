#pragma once

#include "app/providers/playback/youtube_playback.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace tavoni {

/// The address the player page is shown under: `origin` followed by "/player.html".
QUrl youtubePlayerPageUrl(const QUrl &origin);

/// The whole player page for `videoId`, started at `startSeconds`, under `origin`, loading the video service's
/// player API script from `playerApiScriptUrl`. The page posts its messages to its own window as
/// {"tavoniPlayer": JSON text}; the web view's bridge script hands them on. Throws std::invalid_argument naming
/// "videoId" when the id is not eleven letters, digits, "_" or "-": the id is written into the page's script.
QString buildDesktopYoutubeDocument(
    const QString &videoId, double startSeconds, const QUrl &origin, const QUrl &playerApiScriptUrl);

/// The script the web view runs in the player page's top frame alone, in a world apart from the page's scripts and
/// beside the web channel's script: it hands on to the channel object named "bridge" the messages the top frame
/// posts to itself and drops those of every frame the page embeds.
QString youtubePlayerBridgeScript();

/// The seconds of a {"type": "time", "seconds": n} message with n a finite number not below 0; none otherwise.
std::optional<double> desktopYoutubePosition(const QVariantMap &message);
/// The code of a {"type": "state", "code": n} message with n an integer; none otherwise.
std::optional<int> desktopYoutubeStateCode(const QVariantMap &message);
/// The code of a {"type": "error", "code": n} message with n an integer; none otherwise.
std::optional<int> desktopYoutubeErrorCode(const QVariantMap &message);
/// True for the {"type": "ready"} message.
bool isDesktopYoutubeReady(const QVariantMap &message);

/// What a page state code means for the rest of the app: unstarted, ended, paused and cued are paused, playing is
/// playing, anything else (buffering) is unknown.
YoutubePlayState youtubePlayStateOfCode(int code);
/// True for the player errors that mean the video may not be played inside the app (refused by its owner,
/// removed, or not embeddable).
bool youtubeErrorBlocksEmbedding(int code);

/// The script that asks the page to seek to `seconds` and play; harmless on a page without the player.
QString youtubeSeekScript(double seconds);
/// The script that asks the page to pause; harmless on a page without the player.
QString youtubePauseScript();

} // namespace tavoni
