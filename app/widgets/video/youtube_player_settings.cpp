/*
 * Turns the build's compile-time macros into the player's settings and shares them through a
 * keep-alive provider whose default reports no web view.
 */
#include "app/widgets/video/youtube_player_settings.h"

#include "platform/state/ref.h"

namespace tavoni {

YoutubePlayerSettings YoutubePlayerSettings::ofThisBuild(bool webView)
{
    return { QUrl(QStringLiteral(TAVONI_VIDEO_PAGE_ORIGIN)), QUrl(QStringLiteral(TAVONI_VIDEO_PLAYER_API_URL)),
        webView };
}

bool youtubeWebViewBuiltIn()
{
#if TAVONI_WEB_VIEW
    return true;
#else
    return false;
#endif
}

const state::ServiceProvider<YoutubePlayerSettings> youtubePlayerSettingsProvider { QStringLiteral(
                                                                                        "youtubePlayerSettings"),
    state::Lifetime::KeepAlive, [](state::Ref &) {
        // False even in a build that carries the web view, since having the engine compiled in
        // does not mean it was started.
        return new state::Service<YoutubePlayerSettings>(
            std::make_unique<YoutubePlayerSettings>(YoutubePlayerSettings::ofThisBuild(false)));
    } };

} // namespace tavoni
