#pragma once

#include <QString>

namespace tavoni {

/// The kinds of page on which one of the video service's hosts names a single video.
enum class YoutubePageForm : unsigned {
    watch = 1, ///< "/watch?v=<id>"
    embed = 2, ///< "/embed/<id>"
    shortLink = 4, ///< "/<id>"
    shorts = 8, ///< "/shorts/<id>"
};

/// One host of the video service.
struct YoutubeHost
{
    const char *name;
    /// The `YoutubePageForm`s this host serves, or-ed together.
    unsigned forms;
    /// A domain of the service's own shared links: the host and every subdomain of it count as the service's.
    bool linkDomain;

    bool serves(YoutubePageForm form) const { return (forms & unsigned(form)) != 0; }
};

/// The host whose watch pages the app opens in the browser.
inline constexpr const char *youtubeWatchHost = "www.youtube.com";

/// The known host named exactly `host` (lower case), or null.
const YoutubeHost *youtubeHostNamed(const QString &host);

/// True when `host` (lower case) is one of the service's link domains or a subdomain of one.
bool isYoutubeLinkHost(const QString &host);

} // namespace tavoni
