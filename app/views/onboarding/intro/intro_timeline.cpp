/*
 * Plays a list of scene durations one after another with a single timer, pausing while the app is
 * not in the foreground. The time played is m_playedBefore plus the stretch since m_runSince,
 * which is empty while no stretch is running, so progress comes from the monotonic clock and not
 * from ticks. play() enters a scene and resume() starts its timer. finish() ends the timeline for
 * good.
 */
#include "app/views/onboarding/intro/intro_timeline.h"

#include "platform/async/guard.h"
#include "platform/time/clock.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString introTimelineTag = QStringLiteral("[Intro] ");

} // namespace

IntroTimeline::IntroTimeline(QList<time::Micros> durations, AppLifecycleSource *lifecycle, QObject *parent)
    : QObject(parent)
    , m_durations(std::move(durations))
    , m_lifecycle(lifecycle)
{
}

IntroTimeline::~IntroTimeline()
{
    // The timer's callback uses this object, so it must not fire after the destructor.
    cancelTimer();
}

void IntroTimeline::start()
{
    if (m_lifecycle) {
        connect(m_lifecycle, &AppLifecycleSource::stateChanged, this,
            async::guarded(introTimelineTag, [this](AppLifecycleState state) { followLifecycle(state); }));
    }
    play(0);
}

time::Micros IntroTimeline::duration() const
{
    return m_scene < m_durations.size() ? m_durations[m_scene] : time::Micros {};
}

double IntroTimeline::progress() const
{
    const time::Micros length = duration();
    // Covers an empty list of durations too, and avoids dividing by zero below.
    if (length <= time::Micros {})
        return 1;
    time::Micros played = m_playedBefore;
    if (m_runSince)
        played += time::clock().monotonic() - *m_runSince;
    return std::clamp(double(played.count()) / double(length.count()), 0.0, 1.0);
}

time::Micros IntroTimeline::remaining() const
{
    // With 1400 of 3500 ms played, progress is 0.4 and about 2100 ms remain.
    return std::chrono::duration_cast<time::Micros>(duration() * (1 - progress()));
}

void IntroTimeline::play(int scene)
{
    m_scene = std::clamp(scene, 0, std::max(0, int(m_durations.size()) - 1));
    // Cleared before sceneChanged, so its listeners read the new scene at progress 0.
    m_playedBefore = {};
    m_runSince.reset();
    Q_EMIT sceneChanged();
    resume();
}

void IntroTimeline::resume()
{
    if (m_finished)
        return;
    // The time left is what the scene had not played yet, so a scene paused half-way goes on for its other half.
    const time::Micros left = remaining();
    m_runSince = time::clock().monotonic();
    // A replay can arrive while a scene's timer is running; left alone, that timer would cut the
    // new scene short.
    cancelTimer();
    m_timer = async::timers().start(left, async::guarded(introTimelineTag, [this] {
        m_timer.reset();
        m_playedBefore = duration();
        m_runSince.reset();
        // The last scene fills its progress and waits for a button.
        if (m_scene + 1 < m_durations.size())
            play(m_scene + 1);
        else
            Q_EMIT runningChanged();
    }));
    Q_EMIT runningChanged();
}

void IntroTimeline::pause()
{
    if (m_paused)
        return;
    m_paused = true;
    cancelTimer();
    if (m_runSince) {
        // Adds the running stretch to the time already played, so the time spent away does not
        // count.
        m_playedBefore = std::min(duration(), m_playedBefore + (time::clock().monotonic() - *m_runSince));
        m_runSince.reset();
    }
    Q_EMIT runningChanged();
}

void IntroTimeline::followLifecycle(AppLifecycleState state)
{
    if (m_finished)
        return;
    if (state != AppLifecycleState::resumed) {
        pause();
        return;
    }
    // resume() restarts m_runSince without saving the stretch before it, so on a running scene it
    // would set the progress back.
    if (!m_paused)
        return;
    m_paused = false;
    resume();
}

void IntroTimeline::finish()
{
    if (m_finished)
        return;
    // Set before the signals, so completed is emitted once even if a listener calls finish()
    // again.
    m_finished = true;
    cancelTimer();
    if (m_runSince) {
        m_playedBefore = std::min(duration(), m_playedBefore + (time::clock().monotonic() - *m_runSince));
        m_runSince.reset();
    }
    Q_EMIT runningChanged();
    Q_EMIT completed();
}

void IntroTimeline::replay()
{
    if (m_finished)
        return;
    // play() does not look at m_paused and starts the timer even while paused, which the branch
    // below undoes.
    play(0);
    if (m_paused) {
        // Replayed while the app is away: the first scene waits at its start for the app to come back.
        cancelTimer();
        m_runSince.reset();
    }
}

void IntroTimeline::cancelTimer()
{
    if (m_timer)
        async::timers().cancel(*m_timer);
    m_timer.reset();
}

} // namespace tavoni
