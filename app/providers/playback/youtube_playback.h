#pragma once

#include "platform/async/guard.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace youtube_play_state {
Q_NAMESPACE
QML_NAMED_ELEMENT(YoutubePlayState)

/// The play state of a lecture's video as its player last reported it.
enum class YoutubePlayState { playing, paused, unknown };
Q_ENUM_NS(YoutubePlayState)

} // namespace youtube_play_state

using youtube_play_state::YoutubePlayState;

/// Where the video of each lecture whose detail screen registered it stands, in seconds. The script and the notes
/// follow it instead of the audio position. Publishes only real changes: the player reports every 50 ms.
class YoutubePlaybackNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")

public:
    using QObject::QObject;

    const QHash<QString, double> &positions() const { return m_positions; }
    /// The lecture's position; none until its screen registered it.
    std::optional<double> positionOf(const QString &lectureId) const;
    Q_INVOKABLE double seconds(const QString &lectureId) const
    {
        return async::guard(QStringLiteral("[YoutubePlayback] "), [&] { return positionOf(lectureId).value_or(0); });
    }

    /// The screen shows the lecture's video: its position starts at 0, also when it had another.
    Q_INVOKABLE void registerLecture(const QString &lectureId);
    /// A position the player accepted; ignored for a lecture no screen registered.
    Q_INVOKABLE void report(const QString &lectureId, double seconds);

Q_SIGNALS:
    void positionsChanged();

private:
    QHash<QString, double> m_positions;
};

/// The last play state each lecture's video reported. Entries stay for the run.
class YoutubePlayStateNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")

public:
    using QObject::QObject;

    const QHash<QString, YoutubePlayState> &states() const { return m_states; }
    /// None until the lecture's video reported a state.
    std::optional<YoutubePlayState> stateOf(const QString &lectureId) const;

    /// Tells the listeners only when the lecture's state differs from the one stored.
    Q_INVOKABLE void report(const QString &lectureId, tavoni::YoutubePlayState state);

Q_SIGNALS:
    /// Carries the lecture whose state changed.
    void stateChanged(const QString &lectureId);

private:
    QHash<QString, YoutubePlayState> m_states;
};

/// One lecture's request to seek its video, taken by its detail screen. A newer request replaces one not yet taken.
class YoutubeSeekBellNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(bool pending READ pending NOTIFY requestChanged)
    Q_PROPERTY(int nonce READ nonce NOTIFY requestChanged)
    Q_PROPERTY(double seconds READ seconds NOTIFY requestChanged)

public:
    struct Request
    {
        int nonce = 0;
        double seconds = 0;
        friend bool operator==(const Request &, const Request &) = default;
    };

    using QObject::QObject;

    const std::optional<Request> &request() const { return m_request; }
    bool pending() const { return m_request.has_value(); }
    int nonce() const { return m_request ? m_request->nonce : 0; }
    double seconds() const { return m_request ? m_request->seconds : 0; }

    Q_INVOKABLE void ring(double seconds);
    /// Takes the request numbered `nonce`; a request rung since stays.
    Q_INVOKABLE void consume(int nonce);

Q_SIGNALS:
    void requestChanged();

private:
    std::optional<Request> m_request;
    // Never goes back, so a nonce names one request for the life of this bell.
    int m_counter = 0;
};

/// Asks one lecture's detail screen to pause its video: every change of `count` is one request.
class YoutubePauseBellNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QObject::QObject;

    int count() const { return m_count; }
    Q_INVOKABLE void ring();

Q_SIGNALS:
    void countChanged();

private:
    int m_count = 0;
};

/// Kept for the run; the sign-out and an account switch drop it.
extern const state::Provider<YoutubePlaybackNotifier> youtubePlaybackProvider;
/// Kept for the run; the sign-out and an account switch drop it.
extern const state::Provider<YoutubePlayStateNotifier> youtubePlayStateProvider;
/// By lecture id, while the lecture's screen listens.
extern const state::Family<YoutubeSeekBellNotifier, QString> youtubeSeekBellProvider;
/// By lecture id, while the lecture's screen listens.
extern const state::Family<YoutubePauseBellNotifier, QString> youtubePauseBellProvider;

} // namespace tavoni
