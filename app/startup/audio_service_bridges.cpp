/*
 * Reaches playback through the run's state container, which the m_run callback looks up afresh on
 * each call. When it returns null there is nothing to act on and the call does nothing.
 */
#include "app/startup/audio_service_bridges.h"

#include "app/providers/audio/audio_prefetch_service.h"
#include "app/providers/audio/audio_providers.h"
#include "app/providers/audio/audio_stream_registry.h"
#include "app/providers/playback/youtube_playback.h"
#include "platform/state/container.h"

namespace tavoni {

void RecordedPlayback::startPrefetch()
{
    if (state::Container *run = m_run())
        run->read(audioPrefetchServiceProvider)->get()->start();
}

void RecordedPlayback::stopPrefetch()
{
    if (state::Container *run = m_run())
        run->read(audioPrefetchServiceProvider)->get()->stop();
}

void RecordedPlayback::clearStreamRegistry()
{
    if (state::Container *run = m_run())
        run->read(audioStreamRegistryProvider)->get()->clear();
}

// Invalidates the provider itself instead of calling a method on the value it holds, as pause
// does.
void RecordedPlayback::invalidateAudioProvider()
{
    if (state::Container *run = m_run())
        run->invalidate(audioProvider);
}

void RecordedPlayback::invalidateVideoPlaybackProvider()
{
    if (state::Container *run = m_run())
        run->invalidate(youtubePlaybackProvider);
}

void RecordedPlayback::invalidateVideoPlayStateProvider()
{
    if (state::Container *run = m_run())
        run->invalidate(youtubePlayStateProvider);
}

// Runs to its end during the call, since nothing in it suspends; without a container the task
// still completes normally.
QCoro::Task<void> RecordedPlayback::pause()
{
    if (state::Container *run = m_run())
        run->read(audioProvider)->pause();
    co_return;
}

} // namespace tavoni
