#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tavoni {

/// True for the eleven letters, digits, "_" and "-" by which the video service names one video.
bool isYoutubeVideoId(const QString &text);

/// The video a lecture's source names. A text of exactly eleven characters without "http" is taken as the id
/// itself (servers store bare ids); anything else must be an https link to one video's page on one of the service's
/// hosts: its watch page, embed page, short link or shorts page. None otherwise, and never for a plain-http link.
std::optional<QString> youtubeVideoIdOf(const QString &source);

/// The service's own watch page of `videoId`, for opening in the browser.
QUrl youtubeWatchUrl(const QString &videoId);

} // namespace tavoni
