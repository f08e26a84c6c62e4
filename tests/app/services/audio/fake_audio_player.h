#pragma once

// A player for the tests of the code that drives one: opens answer as the test scripts them (succeed with a
// length, fail, or wait until the test releases them), every call is written down, and the test makes the player
// report playing, positions, lengths and errors when it wants. Seeks and speed changes can be held in flight.

#include "app/services/audio/audio_player.h"
#include "platform/async/future.h"
#include "platform/state/overrides.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

namespace tavoni::test {

class FakeAudioPlayer final : public AudioPlayer
{
    Q_OBJECT

public:
    /// How one open answers.
    struct OpenAnswer
    {
        enum class Kind { succeed, fail, hold } kind = Kind::succeed;
        /// The length a successful open reports; none reports no length.
        std::optional<std::chrono::milliseconds> duration;
        QString message;

        static OpenAnswer succeeds(std::optional<std::chrono::milliseconds> duration = std::nullopt)
        {
            return { Kind::succeed, duration, {} };
        }
        static OpenAnswer fails(QString message = QStringLiteral("the media cannot be played"))
        {
            return { Kind::fail, std::nullopt, std::move(message) };
        }
        /// Waits until `releaseOpen` or `failOpen`, or until a later open or a stop cuts it short.
        static OpenAnswer holds() { return { Kind::hold, std::nullopt, {} }; }
    };

    explicit FakeAudioPlayer(QObject *parent = nullptr);
    ~FakeAudioPlayer() override;

    // Script.
    /// The next opens answer in this order; once they are used up, opens succeed with no length.
    void scriptOpen(OpenAnswer answer) { m_openScript.push_back(std::move(answer)); }
    /// Ends the held open successfully, reporting `duration` when given.
    void releaseOpen(std::optional<std::chrono::milliseconds> duration = std::nullopt);
    /// Ends the held open with an AudioPlayerError.
    void failOpen(const QString &message = QStringLiteral("the media cannot be played"));
    bool openPending() const { return m_opening.has_value(); }
    /// While held, each seek stays in flight until `releaseSeek`; releasing the hold does not end them.
    void holdSeeks(bool hold) { m_holdSeeks = hold; }
    /// Ends the oldest seek in flight: the position moves to its target, or it fails with `failure`.
    void releaseSeek(std::optional<QString> failure = std::nullopt);
    int seeksInFlight() const { return int(m_seeksInFlight.size()); }
    /// While held, each speed change stays in flight until `releaseSpeed`.
    void holdSpeeds(bool hold) { m_holdSpeeds = hold; }
    void releaseSpeed();
    /// Makes the next seeks fail at once with this message; none makes them succeed again.
    void failSeeksWith(std::optional<QString> message) { m_seekFailure = std::move(message); }

    // What was asked, in order.
    const QList<QUrl> &opened() const { return m_opened; }
    const std::vector<std::chrono::milliseconds> &seeks() const { return m_seeks; }
    const std::vector<double> &speeds() const { return m_speeds; }
    /// Every call by name ("open", "stop", "play", "pause", "seek", "speed"), to check the order of calls.
    const QStringList &calls() const { return m_calls; }

    // Reports, as the backend would send them.
    void emitPlaying(bool playing);
    void emitPosition(std::chrono::milliseconds position);
    /// Sets the length; none makes it unknown without a report.
    void emitDuration(std::optional<std::chrono::milliseconds> duration);
    void emitError(const QString &message = QStringLiteral("the stream broke off"));

    QCoro::Task<void> open(QUrl source) override;
    void stop() override;
    void play() override;
    void pause() override;
    QCoro::Task<void> seek(std::chrono::milliseconds target) override;
    QCoro::Task<void> setSpeed(double speed) override;

    bool playing() const override { return m_playing; }
    std::chrono::milliseconds position() const override { return m_position; }
    std::optional<std::chrono::milliseconds> duration() const override { return m_duration; }
    double speed() const override { return m_speed; }

private:
    struct PendingSeek
    {
        std::chrono::milliseconds target;
        async::Promise<void> promise;
    };
    struct PendingSpeed
    {
        double speed;
        async::Promise<void> promise;
    };

    void cutOpenShort(const QString &why);
    void applySpeed(double speed);

    std::deque<OpenAnswer> m_openScript;
    std::optional<async::Promise<void>> m_opening;
    bool m_holdSeeks = false;
    bool m_holdSpeeds = false;
    std::optional<QString> m_seekFailure;
    std::deque<PendingSeek> m_seeksInFlight;
    std::deque<PendingSpeed> m_speedsInFlight;

    QList<QUrl> m_opened;
    std::vector<std::chrono::milliseconds> m_seeks;
    std::vector<double> m_speeds;
    QStringList m_calls;

    bool m_playing = false;
    std::chrono::milliseconds m_position { 0 };
    std::optional<std::chrono::milliseconds> m_duration;
    double m_speed = 1.0;
};

/// A player factory for a test's container that makes fake players and keeps track of them.
class FakeAudioPlayers
{
public:
    /// Installs the factory into `overrides`; this object must outlive the container.
    state::Overrides &addTo(state::Overrides &overrides);
    /// Installs the factory and the app's one audio notifier over it, made with nothing else of the run.
    state::Overrides &addWithAudioTo(state::Overrides &overrides);
    /// The players made so far, oldest first; a player its owner has deleted is null.
    const QList<QPointer<FakeAudioPlayer>> &made() const { return m_made; }
    /// The newest player, or null when none was made.
    FakeAudioPlayer *last() const { return m_made.isEmpty() ? nullptr : m_made.back().data(); }
    /// Scripts every player made from now on, before its first call.
    void onEachMade(std::function<void(FakeAudioPlayer &)> prepare) { m_prepare = std::move(prepare); }

private:
    QList<QPointer<FakeAudioPlayer>> m_made;
    std::function<void(FakeAudioPlayer &)> m_prepare;
};

} // namespace tavoni::test
