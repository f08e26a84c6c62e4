/*
 * Turns three separate sources into one signal that playback of a lecture has started again. Audio
 * and video states are compared with the last one remembered here, so that only a real start
 * rings, while a seek rings whenever a request is waiting. The video comparison rests on
 * m_holdBaseline, which both markHoldBaseline() and onPlayState() write.
 */
#include "app/providers/playback/follow_resume.h"

#include "app/providers/audio/audio_notifier.h"
#include "app/providers/audio/audio_providers.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString followResumeTag = QStringLiteral("[FollowResume] ");

} // namespace

FollowResumeNotifier::FollowResumeNotifier(
    AudioNotifier &audio, YoutubeSeekBellNotifier &seekBell, YoutubePlayStateNotifier &states, QString lectureId)
    : m_states(&states)
    , m_lectureId(std::move(lectureId))
    , m_audioPlaying(audio.isPlaying())
{
    // None of the three rings for the value current now, only for a later change.
    connect(&audio, &AudioNotifier::isPlayingChanged, this,
        async::guarded(followResumeTag, [this, player = QPointer<AudioNotifier>(&audio)] {
            // A player that is gone counts as stopped. The old value must be read before it is
            // overwritten, or no start would be seen.
            const bool playing = player && player->isPlaying();
            const bool started = playing && !m_audioPlaying;
            m_audioPlaying = playing;
            if (started)
                ring();
        }));
    connect(&seekBell, &YoutubeSeekBellNotifier::requestChanged, this,
        async::guarded(followResumeTag, [this, bell = QPointer<YoutubeSeekBellNotifier>(&seekBell)] {
            // The same signal also comes when a request is consumed; pending() is false then, and
            // that must not ring.
            if (bell && bell->pending())
                ring();
        }));
    connect(&states, &YoutubePlayStateNotifier::stateChanged, this,
        async::guarded(followResumeTag, this, &FollowResumeNotifier::onPlayState));
}

void FollowResumeNotifier::markHoldBaseline()
{
    // The constructor does not read the video state, so a video paused since before this notifier
    // was made rings on its next play only if this call has recorded the pause.
    async::guard(followResumeTag, [&] {
        if (!m_states)
            return;
        if (const std::optional<YoutubePlayState> now = m_states->stateOf(m_lectureId);
            now && *now != YoutubePlayState::unknown)
            m_holdBaseline = now;
    });
}

void FollowResumeNotifier::ring()
{
    ++m_count;
    Q_EMIT rung();
}

void FollowResumeNotifier::onPlayState(const QString &lectureId)
{
    // The play states of all lectures share one notifier, so changes of other lectures arrive here
    // too.
    if (lectureId != m_lectureId || !m_states)
        return;
    const std::optional<YoutubePlayState> now = m_states->stateOf(lectureId);
    // Unknown states leave the baseline alone: paused, unknown, playing still rings, because
    // playing is compared with paused.
    if (!now || *now == YoutubePlayState::unknown)
        return;
    // An empty baseline does not equal paused, so a first report of playing rings nothing.
    const bool resumed = *now == YoutubePlayState::playing && m_holdBaseline == YoutubePlayState::paused;
    m_holdBaseline = now;
    if (resumed)
        ring();
}

const state::Family<FollowResumeNotifier, QString> followResumeProvider { QStringLiteral("followResume"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        return new FollowResumeNotifier(*ref.watch(audioProvider), *ref.watch(youtubeSeekBellProvider, lectureId),
            *ref.watch(youtubePlayStateProvider), lectureId);
    } };

} // namespace tavoni
