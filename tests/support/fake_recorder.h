#pragma once

// A recorder for the app's tests: it serves "com.tavoni.app/native_recording" on the host end of a messenger pair
// as the host's recorder does, on the UI thread, with time moved by the test's timers instead of a sound server.
// A recording is silence encoded into a real capture as time passes, checkpointed and salvaged with the host's own
// steps, so its folder, manifest and salvaged copy look exactly like the host's. Every call can be answered with a
// scripted error, value or undecodable bytes instead.

#include "host/recording/audio_error.h"
#include "platform/async/timers.h"
#include "platform/channels/messenger.h"
#include "platform/channels/method_codec.h"
#include "platform/time/clock.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

namespace tavoni {
class AacCaptureWriter;
struct CaptureRecovery;
} // namespace tavoni

namespace tavoni::test {

class FakeRecorder : public QObject
{
public:
    /// A scripted answer that replaces the recorder's own to one call; the call then changes nothing.
    struct ScriptedReply
    {
        enum class Kind { Error, Value, Bytes };
        Kind kind = Kind::Value;
        QString code;
        QString message;
        channels::EncodableValue value;
        QByteArray bytes;
    };

    /// Serves the recorder's channel on `hostEnd` (replacing whatever served it) until destroyed. Times come from
    /// `clock` and the once-a-second publications from `timers`; both default to the process's own, so a test that
    /// installs `async::ManualTime` moves the recording by hand.
    explicit FakeRecorder(channels::Messenger &hostEnd, async::Timers *timers = nullptr, time::Clock *clock = nullptr);
    /// Stops serving. A session still running is left as a crash leaves it: checkpointed audio and the last
    /// manifest on disk, nothing finished.
    ~FakeRecorder() override;

    /// The next call of `method` fails with `code` and `message`; scripts of one method queue up in order.
    void failNext(const QString &method, const QString &code, const QString &message);
    /// The next call of `method` answers `value` (null, or a reply of the wrong shape).
    void answerNext(const QString &method, const channels::EncodableValue &value);
    /// The next start fails as the host's does when its input cannot be opened: the session is published as
    /// "preparing" and then "failed" before the start is answered with `code` ("AUDIO_SOURCE_UNAVAILABLE", …).
    void refuseNextStart(AudioErrorCode code, const QString &message);
    /// The next call of `method` is answered with bytes no codec reads.
    void answerNextWithBytes(const QString &method, const QByteArray &bytes = QByteArrayLiteral("\x07\x07"));

    /// What "getInputSources" answers from now on, as it stands: a test may hand lists with broken items.
    void setInputSources(const channels::EncodableValue &sources) { m_inputSources = sources; }
    /// The input level "getAmplitude" reports while recording.
    void setLevel(std::int32_t level) { m_level = level; }
    /// Sends "onRecordingSnapshot" with `argument` as it stands, as a faulty host would.
    void pushRaw(const channels::EncodableValue &argument);
    /// Ends the running session as an input failure does: "recovered" when audio reached the capture, else
    /// "failed"; published with `text` as its error.
    void failSession(const QString &text);

    /// Every call received, scripted or not, in arrival order.
    const QList<channels::MethodCall> &calls() const { return m_calls; }
    /// Every snapshot pushed, in order.
    const QList<channels::EncodableMap> &pushed() const { return m_pushed; }
    /// A session is recording or paused.
    bool isActive() const { return m_active; }
    const QString &state() const { return m_state; }

private:
    void onMessage(const QByteArray &message, channels::BinaryReply reply);
    channels::EncodableValue handle(const QString &method, const channels::EncodableValue &arguments);
    channels::EncodableValue start(const channels::EncodableValue &arguments);
    channels::EncodableValue snapshotFor(const channels::EncodableValue &arguments);
    channels::EncodableValue pause(const channels::EncodableValue &arguments);
    channels::EncodableValue resume(const channels::EncodableValue &arguments);
    channels::EncodableValue stop(const channels::EncodableValue &arguments);
    void checkSession(const channels::EncodableValue &arguments) const;

    channels::EncodableMap makeSnapshot() const;
    channels::EncodableMap publish();
    void push(const channels::EncodableValue &argument);
    /// Encodes the silence due up to now (never past the maximum length) and hands it to the kernel.
    void encodeDue();
    void beginSegment();
    void endSegment();
    void tick();
    void finish();
    void fail(const QString &text);

    channels::Messenger &m_hostEnd;
    async::Timers &m_timers;
    time::Clock &m_clock;
    QHash<QString, std::deque<ScriptedReply>> m_scripts;
    QList<channels::MethodCall> m_calls;
    QList<channels::EncodableMap> m_pushed;
    channels::EncodableValue m_inputSources;
    std::int32_t m_level = 0;
    std::deque<std::pair<AudioErrorCode, QString>> m_startRefusals;

    bool m_active = false;
    QString m_ownerUserId;
    QString m_sessionId;
    QString m_assetId;
    QString m_state = QStringLiteral("idle");
    QString m_startedAt;
    QString m_stoppedAt;
    QString m_error;
    channels::EncodableMap m_input;
    std::filesystem::path m_capturePath;
    std::shared_ptr<CaptureRecovery> m_recovery;
    std::int64_t m_revision = 0;
    std::int64_t m_durationMs = 0;
    std::int64_t m_maxSamples = 0;
    /// Recorded time before the running stretch, and where the running stretch began (monotonic).
    time::Micros m_recordedBefore { 0 };
    std::optional<time::Micros> m_segmentStart;
    std::optional<async::Timers::Id> m_tick;
    std::unique_ptr<AacCaptureWriter> m_writer;
};

} // namespace tavoni::test
