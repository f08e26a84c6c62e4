/*
 * Keeps unanswered calls as promises and lets the test settle them. open(), seek() and setSpeed()
 * log the call, then either finish at once or store a promise and suspend on its future; the
 * release and fail methods take the promise out again and settle it. At most one open waits at a
 * time, while seeks and speed changes queue first in, first out. FakeAudioPlayers installs a
 * factory for such players and remembers each one without owning it.
 */
#include "tests/app/services/audio/fake_audio_player.h"

#include "app/providers/audio/audio_notifier.h"

#include <algorithm>

namespace tavoni::test {

using std::chrono::milliseconds;

namespace {

std::exception_ptr playerError(const QString &message)
{
    return std::make_exception_ptr(AudioPlayerError(message));
}

} // namespace

FakeAudioPlayer::FakeAudioPlayer(QObject *parent)
    : AudioPlayer(parent)
{
}

FakeAudioPlayer::~FakeAudioPlayer()
{
    // Coroutines still waiting on this player resume with an answer instead of hanging.
    cutOpenShort(QStringLiteral("the player was closed"));
    for (PendingSeek &seek : m_seeksInFlight)
        seek.promise.setException(playerError(QStringLiteral("the player was closed")));
    for (PendingSpeed &speed : m_speedsInFlight)
        speed.promise.setException(playerError(QStringLiteral("the player was closed")));
}

// The promise leaves m_opening before anything is reported, so a slot that answers the length with
// a new open() or a stop() cannot settle it a second time. The length goes out before setValue(),
// so it is already set when the waiting coroutine goes on.
void FakeAudioPlayer::releaseOpen(std::optional<milliseconds> duration)
{
    if (!m_opening)
        return;
    std::optional<async::Promise<void>> opening = std::exchange(m_opening, std::nullopt);
    if (duration)
        emitDuration(duration);
    opening->setValue();
}

void FakeAudioPlayer::failOpen(const QString &message)
{
    cutOpenShort(message);
}

// The entry leaves the queue before the position is reported, because a slot may start another
// seek on the same queue. With seeks to 10 s and 20 s in flight, the first release lands at 10 s.
// A failed seek leaves the position alone.
void FakeAudioPlayer::releaseSeek(std::optional<QString> failure)
{
    if (m_seeksInFlight.empty())
        return;
    PendingSeek seek = std::move(m_seeksInFlight.front());
    m_seeksInFlight.pop_front();
    if (failure) {
        seek.promise.setException(playerError(*failure));
        return;
    }
    emitPosition(seek.target);
    seek.promise.setValue();
}

void FakeAudioPlayer::releaseSpeed()
{
    if (m_speedsInFlight.empty())
        return;
    PendingSpeed change = std::move(m_speedsInFlight.front());
    m_speedsInFlight.pop_front();
    applySpeed(change.speed);
    change.promise.setValue();
}

// Reports changes only: play() on a player that already plays emits nothing. The field is set
// before the signal, so a slot that reads playing() sees the new value.
void FakeAudioPlayer::emitPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged(playing);
}

void FakeAudioPlayer::emitPosition(milliseconds position)
{
    m_position = position;
    Q_EMIT positionChanged(position);
}

void FakeAudioPlayer::emitDuration(std::optional<milliseconds> duration)
{
    m_duration = duration;
    if (duration)
        Q_EMIT durationChanged(*duration);
}

// Playing turns false first, so slots of errorOccurred find a stopped player. A held open stays
// pending.
void FakeAudioPlayer::emitError(const QString &message)
{
    emitPlaying(false);
    Q_EMIT errorOccurred(message);
}

// The call is logged before anything can fail, and the older open is cut short before this one is
// answered. An unscripted success passes no length to emitDuration(), which clears the length of
// the previous source.
QCoro::Task<void> FakeAudioPlayer::open(QUrl source)
{
    m_calls << QStringLiteral("open");
    m_opened << source;
    cutOpenShort(QStringLiteral("a newer source was opened"));
    OpenAnswer answer = OpenAnswer::succeeds();
    if (!m_openScript.empty()) {
        answer = std::move(m_openScript.front());
        m_openScript.pop_front();
    }
    switch (answer.kind) {
    case OpenAnswer::Kind::succeed:
        emitDuration(answer.duration);
        co_return;
    // A scripted failure shows both as a signal and as an exception, whereas failOpen() only
    // throws.
    case OpenAnswer::Kind::fail:
        Q_EMIT errorOccurred(answer.message);
        throw AudioPlayerError(answer.message);
    case OpenAnswer::Kind::hold:
        break;
    }
    // The member and the local are copies that must share one state, or releaseOpen() could not
    // wake this coroutine. No member is used after the wait, because the destructor settles the
    // promise too.
    async::Promise<void> opening;
    m_opening = opening;
    async::Future<void> ready = opening.future();
    co_await ready;
}

void FakeAudioPlayer::stop()
{
    m_calls << QStringLiteral("stop");
    cutOpenShort(QStringLiteral("the player was stopped"));
    emitPlaying(false);
}

void FakeAudioPlayer::play()
{
    m_calls << QStringLiteral("play");
    emitPlaying(true);
}

void FakeAudioPlayer::pause()
{
    m_calls << QStringLiteral("pause");
    emitPlaying(false);
}

// A negative target is clamped before it is recorded, so a seek to -5 s shows as 0 in seeks(). A
// set failure wins over a hold.
QCoro::Task<void> FakeAudioPlayer::seek(milliseconds target)
{
    m_calls << QStringLiteral("seek");
    target = std::max(target, milliseconds(0));
    m_seeks.push_back(target);
    if (m_seekFailure)
        throw AudioPlayerError(*m_seekFailure);
    if (!m_holdSeeks) {
        emitPosition(target);
        co_return;
    }
    async::Promise<void> done;
    m_seeksInFlight.push_back({ target, done });
    async::Future<void> landed = done.future();
    co_await landed;
}

QCoro::Task<void> FakeAudioPlayer::setSpeed(double speed)
{
    m_calls << QStringLiteral("speed");
    m_speeds.push_back(speed);
    if (!m_holdSpeeds) {
        applySpeed(speed);
        co_return;
    }
    async::Promise<void> done;
    m_speedsInFlight.push_back({ speed, done });
    async::Future<void> taken = done.future();
    co_await taken;
}

void FakeAudioPlayer::cutOpenShort(const QString &why)
{
    if (!m_opening)
        return;
    std::optional<async::Promise<void>> opening = std::exchange(m_opening, std::nullopt);
    opening->setException(playerError(why));
}

void FakeAudioPlayer::applySpeed(double speed)
{
    m_speed = speed;
}

state::Overrides &FakeAudioPlayers::addWithAudioTo(state::Overrides &overrides)
{
    return addTo(overrides).with(audioProvider, [](state::Ref &ref) {
        AudioNotifier::Parts parts;
        parts.players = *ref.watch(audioPlayerFactoryProvider)->get();
        return new AudioNotifier(ref, std::move(parts));
    });
}

state::Overrides &FakeAudioPlayers::addTo(state::Overrides &overrides)
{
    return overrides.with(audioPlayerFactoryProvider, [this](state::Ref &) {
        return new state::Service(std::make_unique<AudioPlayerFactory>(AudioPlayerFactory { [this] {
            auto player = std::make_unique<FakeAudioPlayer>();
            // Recorded before m_prepare runs, so the callback already finds this player through
            // last(). Ownership goes to the caller, and the list keeps a pointer that turns null
            // on deletion.
            m_made << QPointer(player.get());
            if (m_prepare)
                m_prepare(*player);
            return std::unique_ptr<AudioPlayer>(std::move(player));
        } }));
    });
}

} // namespace tavoni::test
