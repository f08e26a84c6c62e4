/*
 * Plays one source at a time through a QMediaPlayer that is built by an open and dropped by a
 * stop. open() and seek() each park a promise in a member and await it; onStatus() settles both
 * once the media is playable, while an error, a stop, a newer open or the destructor fails the
 * open and simply ends the seek. Positions come from the playback clock, which has to be told of
 * jumps, speed changes and whether sound comes out. m_opens lets an open that is still counting
 * its file's length notice that it was overtaken.
 */
#include "app/services/audio/qt_audio_player.h"

#include "app/services/audio/raw_aac_length.h"
#include "platform/async/guard.h"

#include <QAudioOutput>
#include <QPointer>

#include <chrono>
#include <exception>

namespace tavoni {

namespace {

const QString qtAudioPlayerTag = QStringLiteral("[audio] ");

using std::chrono::milliseconds;

// Gives at most twenty position signals a second while playing.
constexpr milliseconds kPositionPeriod { 50 };

std::exception_ptr playerError(const QString &message)
{
    return std::make_exception_ptr(AudioPlayerError(message));
}

/// Whether playing media in this state puts out sound: not while it waits for data or has run out.
bool sounds(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia;
}

// Wider than sounds(): buffering or ended media is silent but has loaded, so an open or a seek
// that lands there is complete. Without EndOfMedia, a seek to the very end would not settle.
bool canPlay(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia
        || status == QMediaPlayer::BufferingMedia || status == QMediaPlayer::EndOfMedia;
}

} // namespace

QtAudioPlayer::QtAudioPlayer(milliseconds openLimit, QObject *parent)
    : AudioPlayer(parent)
{
    m_openLimit.setSingleShot(true);
    m_openLimit.setInterval(openLimit);
    connect(&m_openLimit, &QTimer::timeout, this, async::guarded(qtAudioPlayerTag, [this] {
        // Comes before the stop, so m_failed is already set when clearing the source raises
        // further signals. m_player is tested only afterwards, because a listener of errorOccurred
        // may have called stop().
        onError(QMediaPlayer::ResourceError, QStringLiteral("the media did not load in time"));
        if (m_player) {
            m_player->stop();
            m_player->setSource(QUrl());
        }
    }));
    m_poll.setInterval(kPositionPeriod);
    connect(&m_poll, &QTimer::timeout, this, async::guarded(qtAudioPlayerTag, this, &QtAudioPlayer::publishPosition));
}

QtAudioPlayer::~QtAudioPlayer()
{
    // Awaiting coroutines resume on a later turn and must find their answer there, not hang.
    failOpen(QStringLiteral("the player was closed"));
    settleSeek();
    // The player is a child object, deleted by the QObject base after this class's members are
    // gone; its last signals must not reach them.
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
}

QMediaPlayer &QtAudioPlayer::pipeline()
{
    if (m_player)
        return *m_player;
    m_player = new QMediaPlayer(this);
    // Owned by the player, so deleting the player frees the output too.
    m_output = new QAudioOutput(m_player);
    m_player->setAudioOutput(m_output);
    m_player->setPlaybackRate(m_rate);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
        async::guarded(qtAudioPlayerTag, this, &QtAudioPlayer::onStatus));
    connect(
        m_player, &QMediaPlayer::errorOccurred, this, async::guarded(qtAudioPlayerTag, this, &QtAudioPlayer::onError));
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
        async::guarded(qtAudioPlayerTag, this, &QtAudioPlayer::updatePlaying));
    connect(m_player, &QMediaPlayer::durationChanged, this, async::guarded(qtAudioPlayerTag, [this](qint64 duration) {
        // Zero means the backend does not know yet. A counted length was already announced by
        // open() and must not be overwritten by a guess.
        if (duration > 0 && !m_countedLength)
            Q_EMIT durationChanged(milliseconds(duration));
    }));
    // While playing the poll sets the pace; the backend's own position reports would only add to it.
    connect(m_player, &QMediaPlayer::positionChanged, this, async::guarded(qtAudioPlayerTag, [this] {
        if (!m_poll.isActive())
            publishPosition();
    }));
    return *m_player;
}

void QtAudioPlayer::releasePipeline()
{
    if (!m_player)
        return;
    // Cleared and disconnected before stop(), so the signals that stopping raises cannot re-enter
    // this object with a half-released pipeline.
    QMediaPlayer *player = std::exchange(m_player, nullptr);
    m_output = nullptr;
    disconnect(player, nullptr, this, nullptr);
    player->stop();
    // Later, not now: a stop may come from inside one of the player's own signals.
    player->deleteLater();
}

QCoro::Task<void> QtAudioPlayer::open(QUrl source)
{
    failOpen(QStringLiteral("a newer source was opened"));
    settleSeek();
    m_failed = false;
    m_lastPosition.reset();
    m_countedLength.reset();
    if (source.isEmpty())
        throw AudioPlayerError(QStringLiteral("no source to open"));
    // Taken before the wait below. If this open is number 3 and a stop makes m_opens 4 during the
    // count, it throws instead of loading its source after the stop.
    const int generation = ++m_opens;
    if (source.isLocalFile()) {
        // A recording is raw AAC, whose length the backend only guesses; its frames tell it exactly.
        const QPointer<QtAudioPlayer> self(this);
        QCoro::Task<std::optional<milliseconds>> counting = rawAacLength(source.toLocalFile());
        const std::optional<milliseconds> counted = co_await std::move(counting);
        // self goes first: m_opens is a member and cannot be read once the player is destroyed.
        if (!self || generation != m_opens)
            throw AudioPlayerError(QStringLiteral("a newer source was opened"));
        m_countedLength = counted;
    }
    async::Promise<void> opening;
    m_opening = opening;
    // Taken before setSource(), since onStatus() may empty m_opening within that call.
    async::Future<void> ready = opening.future();
    // Started before the source is set, so that an immediate answer stops it. Started afterwards,
    // it would run on and fail media that had loaded.
    m_openLimit.start();
    pipeline().setSource(source);
    resetClock();
    if (m_countedLength)
        Q_EMIT durationChanged(*m_countedLength);
    // A backend that knew the answer at once has already settled the promise.
    co_await ready;
}

void QtAudioPlayer::stop()
{
    // Outdates an open still counting its file; that one has no promise in m_opening yet, so
    // failOpen() cannot reach it.
    ++m_opens;
    m_countedLength.reset();
    failOpen(QStringLiteral("the player was stopped"));
    settleSeek();
    // A media pipeline holds tens of megabytes (decoders, the audio device, buffers); a stopped player keeps none.
    releasePipeline();
    // With the pipeline gone the backend position reads 0, so the clock restarts there before
    // updatePlaying() publishes it.
    resetClock();
    updatePlaying();
}

void QtAudioPlayer::play()
{
    // Without a pipeline nothing is open, so there is nothing to play.
    if (!m_failed && m_player)
        m_player->play();
}

void QtAudioPlayer::pause()
{
    if (m_player)
        m_player->pause();
}

QCoro::Task<void> QtAudioPlayer::seek(milliseconds target)
{
    if (!m_player || m_player->source().isEmpty() || m_failed)
        co_return;
    // An overtaken seek ends normally, not with an error.
    settleSeek();
    async::Promise<void> seeking;
    // Stored before the position is set, so a status change during that call can already settle
    // it.
    m_seeking = seeking;
    async::Future<void> done = seeking.future();
    // A target before the start is raised to it: -200 ms becomes 0.
    m_player->setPosition(std::max<qint64>(0, target.count()));
    resetClock();
    // The backend moves synchronously but may have to refill its buffers first; the seek is done once the media
    // is playable again.
    if (m_player && canPlay(m_player->mediaStatus()))
        settleSeek();
    co_await done;
}

QCoro::Task<void> QtAudioPlayer::setSpeed(double speed)
{
    m_clock.setRate(speed, now());
    m_rate = speed;
    if (m_player)
        m_player->setPlaybackRate(speed);
    co_return;
}

// Each call also feeds the clock a fresh backend reading; one time stamp serves both the reading
// and the answer.
milliseconds QtAudioPlayer::position() const
{
    const milliseconds at = now();
    m_clock.read(backendPosition(), at);
    return m_clock.position(at, duration());
}

std::optional<milliseconds> QtAudioPlayer::duration() const
{
    if (m_countedLength)
        return m_countedLength;
    const qint64 duration = m_player ? m_player->duration() : 0;
    return duration > 0 ? std::optional(milliseconds(duration)) : std::nullopt;
}

double QtAudioPlayer::speed() const
{
    return m_rate;
}

void QtAudioPlayer::onStatus(QMediaPlayer::MediaStatus status)
{
    if (status == QMediaPlayer::InvalidMedia) {
        // If errorOccurred already reported this failure, m_failed is set and onError() drops the
        // repeat.
        onError(QMediaPlayer::FormatError, m_player ? m_player->errorString() : QString());
        return;
    }
    if (canPlay(status)) {
        if (m_opening) {
            m_openLimit.stop();
            // Emptied before it is settled, so no later status or failure can settle the same
            // promise twice.
            std::optional<async::Promise<void>> opening = std::exchange(m_opening, std::nullopt);
            opening->setValue();
        }
        settleSeek();
    }
    // Before publishing, so the position sent out is read from a clock that knows the new state.
    updateSounding();
    publishPosition();
}

void QtAudioPlayer::onError(QMediaPlayer::Error error, const QString &text)
{
    if (error == QMediaPlayer::NoError || m_failed)
        return;
    // Set first: backendPlays() is false from here on, so updatePlaying() stops the poll and
    // reports the end of playback even if the backend still claims to play.
    m_failed = true;
    const QString message = text.isEmpty() ? QStringLiteral("the media cannot be played") : text;
    failOpen(message);
    settleSeek();
    updatePlaying();
    Q_EMIT errorOccurred(message);
}

void QtAudioPlayer::updatePlaying()
{
    const bool playing = backendPlays();
    if (playing)
        m_poll.start();
    else
        m_poll.stop();
    // Done even when the playing flag has not changed, because the clock and the position may
    // still be behind.
    updateSounding();
    publishPosition();
    if (playing == m_playing)
        return;
    // Stored before the signal, so a listener that asks playing() gets the new value.
    m_playing = playing;
    Q_EMIT playingChanged(playing);
}

void QtAudioPlayer::publishPosition()
{
    const milliseconds now = position();
    // Repeats are dropped: readings of 1200, 1200 and 1250 ms send two signals. open() empties the
    // last position, so a first 0 is still sent.
    if (m_lastPosition == now)
        return;
    m_lastPosition = now;
    Q_EMIT positionChanged(now);
}

void QtAudioPlayer::failOpen(const QString &message)
{
    // Stopped even when no open is pending, so no old limit can fire later.
    m_openLimit.stop();
    if (!m_opening)
        return;
    std::optional<async::Promise<void>> opening = std::exchange(m_opening, std::nullopt);
    opening->setException(playerError(message));
}

void QtAudioPlayer::settleSeek()
{
    if (!m_seeking)
        return;
    std::optional<async::Promise<void>> seeking = std::exchange(m_seeking, std::nullopt);
    seeking->setValue();
}

bool QtAudioPlayer::backendPlays() const
{
    return !m_failed && m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void QtAudioPlayer::resetClock()
{
    m_clock.reset(backendPosition(), now());
}

void QtAudioPlayer::updateSounding()
{
    // backendPlays() must come first, as it also rules out a null m_player.
    m_clock.setSounding(backendPlays() && sounds(m_player->mediaStatus()), now());
}

milliseconds QtAudioPlayer::backendPosition() const
{
    return milliseconds(m_player ? m_player->position() : 0);
}

milliseconds QtAudioPlayer::now()
{
    // A steady clock, so changing the system time cannot make the position jump.
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace tavoni
