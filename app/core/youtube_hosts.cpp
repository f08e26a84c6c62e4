#include "app/core/youtube_hosts.h"

#include <array>

namespace tavoni {

namespace {

constexpr unsigned formsOf(std::initializer_list<YoutubePageForm> forms)
{
    unsigned all = 0;
    for (const YoutubePageForm form : forms)
        all |= unsigned(form);
    return all;
}

using enum YoutubePageForm;

// The web and mobile sites name a video on its watch page; only the web site embeds, and its cookie-free twin does
// nothing else. The music site shares the watch page, the short-link domain only the bare id.
constexpr std::array hosts {
    YoutubeHost { "youtube.com", formsOf({ watch, embed, shorts }), true },
    YoutubeHost { youtubeWatchHost, formsOf({ watch, embed, shorts }), false },
    YoutubeHost { "m.youtube.com", formsOf({ watch, shorts }), false },
    YoutubeHost { "music.youtube.com", formsOf({ watch }), false },
    YoutubeHost { "youtu.be", formsOf({ shortLink }), true },
    YoutubeHost { "youtube-nocookie.com", formsOf({ embed }), false },
    YoutubeHost { "www.youtube-nocookie.com", formsOf({ embed }), false },
};

bool isDomainOrSubdomain(const QString &host, QLatin1String domain)
{
    return host == domain || (host.endsWith(domain) && host.at(host.size() - domain.size() - 1) == QLatin1Char('.'));
}

} // namespace

const YoutubeHost *youtubeHostNamed(const QString &host)
{
    for (const YoutubeHost &known : hosts) {
        if (host == QLatin1String(known.name))
            return &known;
    }
    return nullptr;
}

bool isYoutubeLinkHost(const QString &host)
{
    for (const YoutubeHost &known : hosts) {
        if (known.linkDomain && isDomainOrSubdomain(host, QLatin1String(known.name)))
            return true;
    }
    return false;
}

} // namespace tavoni
