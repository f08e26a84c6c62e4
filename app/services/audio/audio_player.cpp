/*
 * Defines the default player factory: each call of `make` builds a new QtAudioPlayer and hands its
 * ownership to the caller, so players are not shared through the provider.
 */
#include "app/services/audio/audio_player.h"
#include "app/services/audio/qt_audio_player.h"

namespace tavoni {

const state::ServiceProvider<AudioPlayerFactory> audioPlayerFactoryProvider { QStringLiteral("audioPlayerFactory"),
    state::Lifetime::KeepAlive, [](state::Ref &) {
        return new state::Service(std::make_unique<AudioPlayerFactory>(
            AudioPlayerFactory { [] { return std::unique_ptr<AudioPlayer>(std::make_unique<QtAudioPlayer>()); } }));
    } };

} // namespace tavoni
