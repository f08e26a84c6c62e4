/*
 * Holds the listeners that load one lecture's audio and keeps a copy of the player's status for
 * the view. `start` must come first, because `follow` returns early without a container. `follow`
 * can then be called for each new state of the lecture, and it replaces the status listener only
 * when playability changes.
 */
#include "app/views/detail/detail_audio.h"

#include "app/providers/audio/audio_notifier.h"
#include "app/providers/audio/audio_providers.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"

namespace tavoni {

DetailAudio::DetailAudio(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

DetailAudio::~DetailAudio()
{
    stop();
}

void DetailAudio::stop()
{
    // The status may still change while the listeners let go, when the screen it asks is gone.
    if (PlayerStatusNotifier *status = m_status.get())
        disconnect(status, nullptr, this, nullptr);
    // With no container, a `follow` that comes after this returns at its first check.
    m_run = nullptr;
    // This has to precede the reset, since `pause` reaches the player through `m_audio`.
    pause();
    m_audio.reset();
}

void DetailAudio::start(state::Container &run, const QString &lectureId)
{
    m_run = &run;
    m_lectureId = lectureId;
    m_audio = run.listen(audioProvider);
}

void DetailAudio::follow(const Lecture &lecture)
{
    if (!m_run || !m_host.inFront())
        return;
    const bool playable = lecture.status == QLatin1String("completed") && !lecture.isYoutube();
    if (playable && !m_load)
        m_load = m_run->listen(audioLoadProvider, m_lectureId);
    else if (!playable)
        m_load.reset();
    // `m_statusEnabled` starts empty, so the first call subscribes even for an unplayable lecture.
    // When the status becomes "completed", false turns to true and the listener is replaced.
    if (m_statusEnabled != playable) {
        m_statusEnabled = playable;
        m_status = m_run->listen(playerStatusProvider, std::pair(m_lectureId, playable));
        if (PlayerStatusNotifier *status = m_status.get()) {
            connect(status, &PlayerStatusNotifier::statusChanged, this, async::guarded(kTag, [this, status] {
                // A signal from a notifier that has since been replaced must not overwrite the
                // newer status.
                if (!m_host.inFront() || m_status.get() != status)
                    return;
                m_lastStatus = status->status();
                Q_EMIT statusChanged();
            }));
        }
    }
    if (PlayerStatusNotifier *status = m_status.get()) {
        m_lastStatus = status->status();
        Q_EMIT statusChanged();
    }
}

void DetailAudio::pause()
{
    if (AudioNotifier *audio = m_audio.get())
        audio->pause();
}

} // namespace tavoni
