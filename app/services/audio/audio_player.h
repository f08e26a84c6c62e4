#pragma once

#include "app/core/message_error.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

/// A source the player cannot play, an open cut short by a newer one, or an error while playing; the message is
/// technical, for logs.
class AudioPlayerError : public MessageError
{
public:
    using MessageError::MessageError;
};

/// The one player of lecture audio, as the audio state drives it: one source at a time, opened from a local file
/// or an http(s) URL. Positions and durations are whole milliseconds. Lives on the UI thread.
class AudioPlayer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Opens `source` in place of whatever was open and ends when it can be played. Throws AudioPlayerError when
    /// the media is invalid, an error comes first, or a later `open` or `stop` cuts it short.
    virtual QCoro::Task<void> open(QUrl source) = 0;
    /// The same for a local file path.
    QCoro::Task<void> openFile(QString path) { return open(QUrl::fromLocalFile(path)); }
    /// Stops playback and lets go of the source; a pending open fails.
    virtual void stop() = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    /// Moves to `target` (clamped at zero); ends when the player is there. With nothing open it ends at once.
    /// Throws AudioPlayerError when the player cannot seek.
    virtual QCoro::Task<void> seek(std::chrono::milliseconds target) = 0;
    /// Plays at `speed` times the normal rate; ends when the player has taken the new rate.
    virtual QCoro::Task<void> setSpeed(double speed) = 0;

    virtual bool playing() const = 0;
    virtual std::chrono::milliseconds position() const = 0;
    /// The length of the open media; none while it is not known.
    virtual std::optional<std::chrono::milliseconds> duration() const = 0;
    virtual double speed() const = 0;

Q_SIGNALS:
    /// Playback started or stopped; false also after an error, even where the backend would go on "playing".
    void playingChanged(bool playing);
    /// The position moved: at most every 50 ms while playing, and at every change of the playback state.
    void positionChanged(std::chrono::milliseconds position);
    /// The open media's length became known or changed; unknown lengths are not reported.
    void durationChanged(std::chrono::milliseconds duration);
    /// The open source failed; reported once per opened source, however often the backend repeats it.
    void errorOccurred(const QString &message);
};

/// Makes a new player each time the audio state is built; tests swap it for one that makes fakes.
struct AudioPlayerFactory
{
    std::function<std::unique_ptr<AudioPlayer>()> make;
};

/// The run's player factory: by default the media player of this machine.
extern const state::ServiceProvider<AudioPlayerFactory> audioPlayerFactoryProvider;

} // namespace tavoni
