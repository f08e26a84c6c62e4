#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>

namespace tavoni {

// What the rest of the app asks of lecture playback; the playback install of the composition root serves it, tests
// hand recording fakes.

/// The audio player.
class AudioPlayback
{
public:
    virtual ~AudioPlayback() = default;
    virtual QCoro::Task<void> pause() = 0;
};

/// The recorder of play events.
class PlayEventFlush
{
public:
    virtual ~PlayEventFlush() = default;
    /// Sends the unsent play events of the signed-in account in one batch.
    virtual QCoro::Task<void> flush() = 0;
};

/// Playback as the sign-in state and the clean-ups use it: the recorded play events, the audio prefetch, the
/// stream registry and the players' state.
class PlaybackServices
{
public:
    virtual ~PlaybackServices() = default;

    /// Deletes the lecture's recorded play events.
    virtual QCoro::Task<void> purgeLecture(QString lectureId) = 0;
    /// Starts prefetching audio every five minutes, with one pass at once; replaces a running prefetch.
    virtual void startPrefetch() = 0;
    /// Stops the prefetch.
    virtual void stopPrefetch() = 0;
    /// Forgets when each audio stream started.
    virtual void clearStreamRegistry() = 0;
    /// Drops the audio player's state; it is made empty on the next read.
    virtual void invalidateAudioProvider() = 0;
    /// Drops the video player's remembered position.
    virtual void invalidateVideoPlaybackProvider() = 0;
    /// Drops the video player's play state.
    virtual void invalidateVideoPlayStateProvider() = 0;
};

/// The run's playback services; the composition root installs them (reading them from a container without them
/// throws).
extern const state::ServiceProvider<PlaybackServices> playbackServicesProvider;
/// The run's play event recorder, installed the same way.
extern const state::ServiceProvider<PlayEventFlush> playEventFlushProvider;

} // namespace tavoni
