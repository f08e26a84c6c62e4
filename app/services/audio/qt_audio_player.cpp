#include "app/services/audio/qt_audio_player.h"

#include "platform/async/guard.h"

#include <QAudioOutput>

#include <exception>

namespace tavoni {

namespace {

const QString kTag = QStringLiteral("[audio] ");

using std::chrono::milliseconds;

constexpr milliseconds kPositionPeriod { 50 };

std::exception_ptr playerError(const QString &message)
{
    return std::make_exception_ptr(AudioPlayerError(message));
}

bool canPlay(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia
        || status == QMediaPlayer::BufferingMedia || status == QMediaPlayer::EndOfMedia;
}

} // namespace

QtAudioPlayer::QtAudioPlayer(milliseconds openLimit, QObject *parent)
    : AudioPlayer(parent)
    , m_player(new QMediaPlayer(this))
    , m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    m_openLimit.setSingleShot(true);
    m_openLimit.setInterval(openLimit);
    connect(&m_openLimit, &QTimer::timeout, this, async::guarded(kTag, [this] {
        onError(QMediaPlayer::ResourceError, QStringLiteral("the media did not load in time"));
        m_player->stop();
        m_player->setSource(QUrl());
    }));
    m_poll.setInterval(kPositionPeriod);
    connect(&m_poll, &QTimer::timeout, this, &QtAudioPlayer::publishPosition);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &QtAudioPlayer::onStatus);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &QtAudioPlayer::onError);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &QtAudioPlayer::updatePlaying);
    connect(m_player, &QMediaPlayer::durationChanged, this, async::guarded(kTag, [this](qint64 duration) {
        if (duration > 0)
            Q_EMIT durationChanged(milliseconds(duration));
    }));
    // While playing the poll sets the pace; the backend's own position reports would only add to it.
    connect(m_player, &QMediaPlayer::positionChanged, this, async::guarded(kTag, [this] {
        if (!m_poll.isActive())
            publishPosition();
    }));
}

QtAudioPlayer::~QtAudioPlayer()
{
    // Awaiting coroutines resume on a later turn and must find their answer there, not hang.
    failOpen(QStringLiteral("the player was closed"));
    settleSeek();
    disconnect(m_player, nullptr, this, nullptr);
}

QCoro::Task<void> QtAudioPlayer::open(QUrl source)
{
    failOpen(QStringLiteral("a newer source was opened"));
    settleSeek();
    m_failed = false;
    m_lastPosition.reset();
    if (source.isEmpty())
        throw AudioPlayerError(QStringLiteral("no source to open"));
    async::Promise<void> opening;
    m_opening = opening;
    async::Future<void> ready = opening.future();
    m_openLimit.start();
    m_player->setSource(source);
    // A backend that knew the answer at once has already settled the promise.
    co_await ready;
}

void QtAudioPlayer::stop()
{
    failOpen(QStringLiteral("the player was stopped"));
    settleSeek();
    m_player->stop();
    m_player->setSource(QUrl());
    updatePlaying();
}

void QtAudioPlayer::play()
{
    if (!m_failed)
        m_player->play();
}

void QtAudioPlayer::pause()
{
    m_player->pause();
}

QCoro::Task<void> QtAudioPlayer::seek(milliseconds target)
{
    if (m_player->source().isEmpty() || m_failed)
        co_return;
    settleSeek();
    async::Promise<void> seeking;
    m_seeking = seeking;
    async::Future<void> done = seeking.future();
    m_player->setPosition(std::max<qint64>(0, target.count()));
    // The backend moves synchronously but may have to refill its buffers first; the seek is done once the media
    // is playable again.
    if (canPlay(m_player->mediaStatus()))
        settleSeek();
    co_await done;
}

QCoro::Task<void> QtAudioPlayer::setSpeed(double speed)
{
    m_player->setPlaybackRate(speed);
    co_return;
}

milliseconds QtAudioPlayer::position() const
{
    return milliseconds(m_player->position());
}

std::optional<milliseconds> QtAudioPlayer::duration() const
{
    const qint64 duration = m_player->duration();
    return duration > 0 ? std::optional(milliseconds(duration)) : std::nullopt;
}

double QtAudioPlayer::speed() const
{
    return m_player->playbackRate();
}

void QtAudioPlayer::onStatus(QMediaPlayer::MediaStatus status)
{
    if (status == QMediaPlayer::InvalidMedia) {
        onError(QMediaPlayer::FormatError, m_player->errorString());
        return;
    }
    if (canPlay(status)) {
        if (m_opening) {
            m_openLimit.stop();
            std::optional<async::Promise<void>> opening = std::exchange(m_opening, std::nullopt);
            opening->setValue();
        }
        settleSeek();
    }
    publishPosition();
}

void QtAudioPlayer::onError(QMediaPlayer::Error error, const QString &text)
{
    if (error == QMediaPlayer::NoError || m_failed)
        return;
    m_failed = true;
    const QString message = text.isEmpty() ? QStringLiteral("the media cannot be played") : text;
    failOpen(message);
    settleSeek();
    updatePlaying();
    Q_EMIT errorOccurred(message);
}

void QtAudioPlayer::updatePlaying()
{
    const bool playing = !m_failed && m_player->playbackState() == QMediaPlayer::PlayingState;
    if (playing)
        m_poll.start();
    else
        m_poll.stop();
    publishPosition();
    if (playing == m_playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged(playing);
}

void QtAudioPlayer::publishPosition()
{
    const milliseconds now = position();
    if (m_lastPosition == now)
        return;
    m_lastPosition = now;
    Q_EMIT positionChanged(now);
}

void QtAudioPlayer::failOpen(const QString &message)
{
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

} // namespace tavoni
