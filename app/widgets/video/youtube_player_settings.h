#pragma once

#include "platform/state/service.h"

#include <QUrl>

namespace tavoni {

/// Where the video player page comes from and whether this run can show it.
struct YoutubePlayerSettings
{
    /// The origin the page is shown under; the video service is told it too.
    QUrl pageOrigin;
    /// The video service's player API script, which the page loads.
    QUrl playerApiScript;
    /// Whether the run has a web engine to show the page in: the engine must have been started by the host before
    /// the application object, so only the start-up of a build with the web view says so.
    bool webView = false;

    /// The build's settings, with or without the web view.
    static YoutubePlayerSettings ofThisBuild(bool webView);
};

/// Whether this build carries the web view.
bool youtubeWebViewBuiltIn();

/// The run's player settings: the build's, without a web view unless the start-up hands one.
extern const state::ServiceProvider<YoutubePlayerSettings> youtubePlayerSettingsProvider;

} // namespace tavoni
