#pragma once

#include "host/recording/aac_capture_writer.h"
#include "host/recording/audio_backend.h"
#include "host/recording/capture_input.h"
#include "host/recording/capture_mixer.h"
#include "host/recording/capture_recovery.h"
#include "host/recording/process_watch.h"
#include "host/recording/recorder_ports.h"
#include "platform/channels/encodable_value.h"
#include "platform/time/instant.h"

#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavoni {

/// What the recorder works with; every member but the backend has a default for the real program.
struct RecorderEnvironment
{
    AudioBackend *backend = nullptr;
    MonotonicClock monotonic {};
    std::function<time::Instant()> wallClock {};
    PowerPort *power = nullptr;
    UpdaterBusy *updaterBusy = nullptr;
    /// The media library's AAC encoder; a missing one disables the recorder.
    std::string encoderName = "aac";
    /// Asks whether the media libraries have an encoder, as `hasEncoder` does (the default); the program asks a
    /// child of its own, so that the question maps none of the libraries into it.
    std::function<bool(const std::string &name)> hasEncoder {};
    /// 0 for this process.
    std::int64_t ownProcessId = 0;
    /// Runs before every manifest write of a publication (tests hold the write to prove it costs no audio).
    std::function<void()> beforeManifestWrite {};
    /// Sees the length of every chunk handed to the encoder.
    std::function<void(std::int64_t samples)> samplesEncoded {};
};

/// The one recording session of the recorder and its procedures: start, pause, resume, the capture pass, finish,
/// failure, restore, and the snapshot every publication writes to the manifest and hands to `publish`. Runs on the
/// recording worker only; the owner reads `active` from other threads.
class RecordingSession
{
public:
    /// Receives each published snapshot; `applied` is false for the push of a failure whose manifest could not
    /// be written, which changes nothing else.
    using PublishSink = std::function<void(channels::EncodableMap snapshot, bool applied)>;

    RecordingSession(RecorderEnvironment environment, std::atomic<bool> &active, PublishSink publish);
    ~RecordingSession();
    RecordingSession(const RecordingSession &) = delete;
    RecordingSession &operator=(const RecordingSession &) = delete;

    // The channel's methods; each throws the failure it answers with.
    channels::EncodableValue start(const channels::EncodableValue &arguments);
    channels::EncodableValue snapshotFor(const channels::EncodableValue &arguments);
    channels::EncodableValue pause(const channels::EncodableValue &arguments);
    channels::EncodableValue resume(const channels::EncodableValue &arguments);
    channels::EncodableValue stop(const channels::EncodableValue &arguments);
    std::int32_t amplitude() const;

    bool recording() const { return m_state == u"recording"; }
    bool active() const { return m_active.load(); }

    /// Reads the inputs, encodes, checkpoints once a second and stops at the maximum length; a failure ends the
    /// session.
    void capturePass();
    /// Ends the active session well; a failure ends it as failed and is passed on.
    void finish();
    /// Ends the session after a failure; once it ended, nothing more happens.
    void fail(const std::string &text);
    /// The recorder goes away: an active session is finished, whatever fails.
    void shutDown();

private:
    channels::EncodableMap makeSnapshot() const;
    channels::EncodableMap publishNow();
    void checkSession(const channels::EncodableValue &arguments) const;
    void openInputs(const channels::EncodableValue &input, const QString &kind);
    void startInputs(std::int64_t position);
    void stopInputs(bool finishing);
    void encodeReady();
    void releaseInputs();
    void keepAwake(bool on);
    void setActive(bool on);
    /// Runs `step`; a failure ends the session first and is then passed on.
    template<typename Step> void failingOver(Step step);
    channels::EncodableValue restore(const channels::EncodableValue &arguments);
    QString now() const;

    RecorderEnvironment m_env;
    std::atomic<bool> &m_active;
    PublishSink m_publish;

    QString m_ownerUserId;
    QString m_sessionId;
    QString m_assetId;
    QString m_state = QStringLiteral("idle");
    QString m_startedAt;
    QString m_stoppedAt;
    QString m_error;
    channels::EncodableMap m_input;
    std::filesystem::path m_capturePath;
    std::optional<CaptureRecovery> m_recovery;
    std::int64_t m_revision = 0;
    std::int64_t m_durationMs = 0;
    Ticks100ns m_anchorTime = 0;
    std::int64_t m_anchorPosition = 0;
    Ticks100ns m_lastCheckpoint = 0;
    std::int64_t m_maxSamples = 0;
    std::int32_t m_level = 0;

    CaptureMixer m_mixer;
    std::unique_ptr<AudioConnection> m_connection;
    std::vector<std::unique_ptr<CaptureInput>> m_inputs;
    std::unique_ptr<AacCaptureWriter> m_writer;
    std::optional<WatchedProcess> m_process;
};

} // namespace tavoni
