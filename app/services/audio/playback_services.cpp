/*
 * Defines the two playback providers, whose default builders only report a service that was not
 * installed.
 */
#include "app/services/audio/playback_services.h"
#include "app/services/installed_service.h"

namespace tavoni {

const state::ServiceProvider<PlaybackServices> playbackServicesProvider { QStringLiteral("playbackServices"),
    state::Lifetime::KeepAlive, requireInstalled<PlaybackServices>("the playback services") };

// Has its own key, so a test can fake the flush without a whole PlaybackServices.
const state::ServiceProvider<PlayEventFlush> playEventFlushProvider { QStringLiteral("playEventFlush"),
    state::Lifetime::KeepAlive, requireInstalled<PlayEventFlush>("the play event recorder") };

} // namespace tavoni
