#pragma once

#include "app/services/audio/audio_player.h"
#include "app/services/audio/playback_clock.h"
#include "platform/async/future.h"

#include <QMediaPlayer>
#include <QTimer>

#include <optional>

class QAudioOutput;

namespace tavoni {

/// The player on Qt's media player, with the default audio output.
class QtAudioPlayer final : public AudioPlayer
{
    Q_OBJECT

public:
    /// How long an open may wait for the media before it fails: the backend can stall for good on some broken files
    /// without a word.
    static constexpr std::chrono::milliseconds kOpenLimit { 30'000 };

    explicit QtAudioPlayer(std::chrono::milliseconds openLimit = kOpenLimit, QObject *parent = nullptr);
    ~QtAudioPlayer() override;

    QCoro::Task<void> open(QUrl source) override;
    void stop() override;
    void play() override;
    void pause() override;
    QCoro::Task<void> seek(std::chrono::milliseconds target) override;
    QCoro::Task<void> setSpeed(double speed) override;

    bool playing() const override { return m_playing; }
    std::chrono::milliseconds position() const override;
    std::optional<std::chrono::milliseconds> duration() const override;
    double speed() const override;

private:
    /// The media pipeline, made on first need: a player that never opens anything costs no decoders or device.
    QMediaPlayer &pipeline();
    void releasePipeline();
    std::chrono::milliseconds backendPosition() const;
    void onStatus(QMediaPlayer::MediaStatus status);
    void onError(QMediaPlayer::Error error, const QString &text);
    void updatePlaying();
    void publishPosition();
    void failOpen(const QString &message);
    void settleSeek();
    /// Playing as far as the app is told: the backend's "playing" after an error is not believed.
    bool backendPlays() const;
    /// Starts the clock over at the backend's position.
    void resetClock();
    /// Tells the clock whether sound comes out now.
    void updateSounding();

    static std::chrono::milliseconds now();

    /// None until something is opened, and again once stopped.
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    /// The speed asked for, kept for the next pipeline.
    double m_rate = 1.0;
    QTimer m_poll;
    QTimer m_openLimit;
    bool m_playing = false;
    /// The open source failed; the backend's repeats of the error and its "playing" are not believed until the
    /// next open.
    bool m_failed = false;
    std::optional<std::chrono::milliseconds> m_lastPosition;
    /// The position as heard: GStreamer's own reading can stand still for seconds after the first play of a stream.
    /// Every look at the position feeds it the backend's reading, so it changes under const.
    mutable PlaybackClock m_clock;
    std::optional<async::Promise<void>> m_opening;
    /// Opens so far, stops included: an open that waited for its file's length and is no longer the last one
    /// gives up.
    int m_opens = 0;
    /// The open file's length as its frames give it, when it is raw AAC: believed over the backend's guess.
    std::optional<std::chrono::milliseconds> m_countedLength;
    std::optional<async::Promise<void>> m_seeking;
};

} // namespace tavoni
