/*
 * Runs one recording from its start to a finished or salvaged capture. Sound goes from the inputs
 * into the mixer, and encodeReady drains the mixer in small chunks into the AAC writer;
 * capturePass has to be called again and again to keep this moving. Mixer positions count samples
 * and serve as the time base for the duration, the length limit and the place where a resume
 * continues. State changes of a running session go through publishNow, first to the manifest and
 * then to the sink. When a step of a running session throws, fail closes the file and tries to
 * salvage it.
 */
#include "host/recording/recording_session.h"

#include "host/recording/audio_error.h"
#include "host/recording/capture_folder.h"
#include "host/recording/capture_manifest.h"
#include "host/recording/recorder_arguments.h"
#include "host/recording/recorder_time.h"
#include "host/recording/recording_snapshot.h"
#include "host/recording/session_restore.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace tavoni {

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

constexpr std::int64_t kSampleRate = 44'100;
/// 10 ms: the level the app polls follows each chunk.
constexpr std::int64_t kChunk = 441;
constexpr std::int64_t kLargestProcessId = 4'294'967'295;

[[noreturn]] void refuse(const char *text)
{
    throw std::runtime_error(text);
}

} // namespace

RecordingSession::RecordingSession(RecorderEnvironment environment, std::atomic<bool> &active, PublishSink publish)
    : m_env(std::move(environment))
    , m_active(active)
    , m_publish(std::move(publish))
{
    // Clocks and process id are filled in once, so the rest of the code uses them unchecked. The
    // backend has no such default and must be set before a start.
    if (!m_env.monotonic)
        m_env.monotonic = monotonicNow100ns;
    if (!m_env.wallClock)
        m_env.wallClock = [] { return time::Instant::fromMillis(QDateTime::currentMSecsSinceEpoch()); };
    if (m_env.ownProcessId == 0)
        m_env.ownProcessId = ::getpid();
}

RecordingSession::~RecordingSession()
{
    // This does not finish a running session; shutDown does. The power port is called from here,
    // so it must still exist.
    releaseInputs();
}

QString RecordingSession::now() const
{
    return recorderTimeText(m_env.wallClock());
}

void RecordingSession::keepAwake(bool on)
{
    if (m_env.power)
        m_env.power->keepAwake(on);
}

void RecordingSession::setActive(bool on)
{
    // The flag stays on during a pause, so it means that a session is open, not that sound is
    // being taken.
    m_active = on;
    if (m_env.updaterBusy)
        m_env.updaterBusy->setBusy(on);
}

EncodableMap RecordingSession::makeSnapshot() const
{
    return makeRecordingSnapshot({ .sessionId = m_sessionId,
        .assetId = m_assetId,
        .ownerUserId = m_ownerUserId,
        .capturePath = m_capturePath,
        .state = m_state,
        .revision = m_revision,
        .durationMs = m_durationMs,
        .startedAt = m_startedAt,
        .stoppedAt = m_stoppedAt,
        .error = m_error,
        .input = m_input,
        .recovery = m_recovery ? &*m_recovery : nullptr });
}

EncodableMap RecordingSession::publishNow()
{
    // Raised before the snapshot is made, so the manifest and the sink carry the same number. If
    // the manifest write throws, the sink hears nothing and the number stays raised.
    ++m_revision;
    EncodableMap snapshot = makeSnapshot();
    if (m_env.beforeManifestWrite)
        m_env.beforeManifestWrite();
    writeCaptureManifest(m_capturePath, snapshot);
    m_publish(snapshot, true);
    return snapshot;
}

template<typename Step> void RecordingSession::failingOver(Step step)
{
    try {
        step();
    } catch (...) {
        // Handlers inside fail are done when it returns, so the throw below passes on the original
        // exception.
        fail(failureText(std::current_exception()));
        throw;
    }
}

void RecordingSession::checkSession(const EncodableValue &arguments) const
{
    const QString sessionId = arguments.stringAt(u"sessionId");
    // Before the first start the stored id is empty too; without the first test a call with no id
    // would match it.
    if (sessionId.isEmpty() || sessionId != m_sessionId)
        refuse("녹음 세션이 일치하지 않습니다.");
}

EncodableValue RecordingSession::start(const EncodableValue &arguments)
{
    // A paused session blocks a new start as well, while a completed or failed one does not.
    if (m_active)
        refuse("이미 녹음 중입니다.");
    // Checked before any member changes, so a refused start leaves the previous session's snapshot
    // intact.
    const StartRequest request = readStartRequest(arguments);
    const EncodableValue input(request.input);
    const QString kind = input.stringAt(u"kind");

    releaseInputs();
    m_writer.reset();
    m_capturePath = request.capturePath;
    m_input = request.input;
    m_ownerUserId = arguments.stringAt(u"ownerUserId");
    m_sessionId = arguments.stringAt(u"sessionId");
    m_assetId = arguments.stringAt(u"assetId");
    // The longest request, 86,400 s, gives 3,810,240,000 samples, more than 32 bits hold.
    m_maxSamples = request.maxDurationSeconds * kSampleRate;
    m_recovery.reset();
    // With the revision at 0, "preparing" is published as 1 and "recording" as 2.
    m_durationMs = m_revision = m_anchorPosition = 0;
    m_level = 0;
    m_startedAt = now();
    m_stoppedAt.clear();
    m_error.clear();
    m_state = QStringLiteral("preparing");

    std::filesystem::create_directories(m_capturePath.parent_path());
    // Resolved again now that the folder exists; the manifest, the writer and the later recovery
    // all use this result.
    m_capturePath = resolveCapturePath(arguments);
    publishNow();

    EncodableMap snapshot;
    failingOver([&] {
        openInputs(input, kind);
        m_writer = std::make_unique<AacCaptureWriter>(m_env.encoderName);
        m_writer->open(m_capturePath);
        // The mixer needs the number of inputs, so they are opened first. The anchor time is read
        // after the slow opening steps, which keeps their delay out of the recording.
        m_mixer.reset(0, int(m_inputs.size()));
        m_anchorTime = m_lastCheckpoint = m_env.monotonic();
        startInputs(0);
        setActive(true);
        m_state = QStringLiteral("recording");
        keepAwake(true);
        snapshot = publishNow();
    });
    return snapshot;
}

void RecordingSession::openInputs(const EncodableValue &input, const QString &kind)
{
    m_connection = m_env.backend->connect();
    const std::string microphoneId = input.stringAt(u"microphoneId").toStdString();
    const auto add = [&](std::unique_ptr<CaptureStream> stream) {
        m_inputs.push_back(std::make_unique<CaptureInput>(std::move(stream), m_env.monotonic));
    };
    if (kind == u"microphone") {
        add(m_connection->openMicrophone(microphoneId));
    } else if (kind == u"system") {
        add(m_connection->openSystemAudio());
    } else {
        // readStartRequest lets only three kinds through, so this is the application. A missing
        // process id reads as 0 and is refused below, as is the recorder's own.
        const std::optional<std::int64_t> processId = wholeNumber(input[u"processId"]);
        if (!processId || *processId < 1 || *processId > kLargestProcessId || *processId == m_env.ownProcessId)
            refuse("녹음할 앱을 다시 선택해주세요.");
        m_process = WatchedProcess::open(*processId);
        if (!m_process)
            refuse("선택한 앱에 접근할 수 없습니다.");
        add(m_connection->openApplication(*processId));
    }
    // This becomes the second input, index 1 in the mixer. With the kind "microphone" the flag is
    // ignored, or the same device would be opened twice.
    if (kind != u"microphone" && flagArgument(input, u"includeMicrophone"))
        add(m_connection->openMicrophone(microphoneId));
}

void RecordingSession::startInputs(std::int64_t position)
{
    // One shared anchor ties the same moment to the same sample position in each input, which
    // keeps them aligned in the mix.
    for (const auto &input : m_inputs)
        input->start(m_anchorTime, position);
}

EncodableValue RecordingSession::pause(const EncodableValue &arguments)
{
    checkSession(arguments);
    // A repeated pause succeeds without publishing anything.
    if (m_state == u"paused")
        return {};
    if (m_state != u"recording")
        refuse("녹음 중이 아닙니다.");
    // A half-done pause must not leave a "recording" session whose inputs no longer run: it ends the session.
    failingOver([&] {
        // Drains the inputs but leaves the file open, so a resume can go on writing to it.
        stopInputs(false);
        m_state = QStringLiteral("paused");
        keepAwake(false);
        publishNow();
    });
    return {};
}

EncodableValue RecordingSession::resume(const EncodableValue &arguments)
{
    checkSession(arguments);
    if (m_state != u"paused")
        refuse("일시정지한 녹음이 아닙니다.");
    failingOver([&] {
        m_anchorTime = m_env.monotonic();
        // The paused time leaves no gap: after 10 s of sound the position is 441,000, and the new
        // anchor time maps to that sample however long the pause was.
        m_anchorPosition = m_mixer.takenPosition();
        m_mixer.reset(m_anchorPosition, int(m_inputs.size()));
        startInputs(m_anchorPosition);
        m_state = QStringLiteral("recording");
        keepAwake(true);
        publishNow();
    });
    return {};
}

EncodableValue RecordingSession::stop(const EncodableValue &arguments)
{
    checkSession(arguments);
    // A session that already ended, for example at its maximum length, is simply described again.
    if (m_active)
        finish();
    return makeSnapshot();
}

std::int32_t RecordingSession::amplitude() const
{
    return m_state == u"recording" ? m_level : 0;
}

EncodableValue RecordingSession::snapshotFor(const EncodableValue &arguments)
{
    const QString owner = arguments.stringAt(u"ownerUserId");
    if (m_active) {
        const QString sessionId = arguments.stringAt(u"sessionId");
        // While a session is open, a caller with another owner or session id gets null, and a file
        // path is ignored, so a restore cannot replace a running recording.
        const bool mine
            = !owner.isEmpty() && owner == m_ownerUserId && (sessionId.isEmpty() || sessionId == m_sessionId);
        return mine ? EncodableValue(makeSnapshot()) : EncodableValue();
    }
    if (!arguments.stringAt(u"filePath").isEmpty())
        return restore(arguments);
    return m_state != u"idle" && owner == m_ownerUserId ? EncodableValue(makeSnapshot()) : EncodableValue();
}

EncodableValue RecordingSession::restore(const EncodableValue &arguments)
{
    // The manifest and the capture are opened only as regular files, so a FIFO put there never blocks the worker.
    RestoredCapture restored = restoreCapture(arguments, m_env.wallClock());

    // Only a restore that worked replaces the session.
    releaseInputs();
    m_writer.reset();
    m_capturePath = restored.filePath;
    m_ownerUserId = restored.ownerUserId;
    m_sessionId = restored.sessionId;
    m_assetId = restored.assetId;
    m_startedAt = restored.startedAt;
    m_stoppedAt = restored.stoppedAt;
    m_error = restored.error;
    m_input = restored.input;
    m_state = restored.state;
    m_revision = restored.revision;
    m_recovery = restored.recovery;
    m_durationMs = std::int64_t(restored.recovery.durationMs);
    m_level = 0;
    // Sent directly, because publishNow would raise the restored revision and write the manifest
    // again.
    m_publish(restored.snapshot, true);
    return restored.snapshot;
}

void RecordingSession::stopInputs(bool finishing)
{
    // Each step covers all inputs before the next begins: stop, pump, then tails. Encoding
    // follows, since it takes only what the mixer reports as confirmed, and finalizing must wait
    // for those last samples.
    for (const auto &input : m_inputs)
        input->stop();
    for (std::size_t i = 0; i < m_inputs.size(); ++i)
        m_inputs[i]->pump(m_mixer, int(i));
    for (std::size_t i = 0; i < m_inputs.size(); ++i)
        m_inputs[i]->flushTail(m_mixer, int(i));
    encodeReady();
    if (finishing)
        m_writer->finalize();
    for (const auto &input : m_inputs)
        input->resetBuffer();
}

void RecordingSession::encodeReady()
{
    // The limit cuts to the exact sample. With 1,000 samples ready the loop takes 441, 441 and
    // 118, and the level is the peak of the last 118.
    const std::int64_t limit = std::min(m_mixer.confirmedPosition(), m_maxSamples);
    while (m_mixer.takenPosition() < limit) {
        const std::vector<std::int16_t> chunk = m_mixer.take(std::min(limit - m_mixer.takenPosition(), kChunk));
        m_level = 0;
        // In 32 bits the lowest sample, -32768, has the magnitude 32768, which 16 bits cannot
        // hold.
        for (const std::int16_t sample : chunk)
            m_level = std::max(m_level, std::abs(std::int32_t(sample)));
        m_writer->writeSamples(chunk);
        if (m_env.samplesEncoded)
            m_env.samplesEncoded(std::int64_t(chunk.size()));
    }
    // Computed from the whole position, so rounding does not add up over chunks; 1,000 samples
    // give 22 ms.
    m_durationMs = m_mixer.takenPosition() * 1000 / kSampleRate;
}

void RecordingSession::capturePass()
{
    try {
        // Leaving before the pump still keeps waiting sound, because fail pumps the inputs and
        // encodes what it can.
        if (m_process && m_process->hasExited())
            refuse("녹음 대상 앱이 종료되었습니다. 앱을 다시 선택해주세요.");
        for (std::size_t i = 0; i < m_inputs.size(); ++i)
            m_inputs[i]->pump(m_mixer, int(i));
        const Ticks100ns t = m_env.monotonic();
        encodeReady();
        // The time was read before encoding, so encoding time counts toward the next second. The
        // writer's checkpoint comes before the manifest that reports the duration.
        if (t - m_lastCheckpoint >= kTicksPerSecond) {
            m_writer->checkpoint();
            publishNow();
            m_lastCheckpoint = t;
        }
        if (m_mixer.takenPosition() >= m_maxSamples)
            finish();
    } catch (...) {
        // The failure stops here: the caller learns of it from the published snapshot, not from an
        // exception.
        fail(failureText(std::current_exception()));
    }
}

void RecordingSession::finish()
{
    failingOver([&] {
        // A paused session was drained by its pause, so only the file is left to close.
        if (m_state == u"recording")
            stopInputs(true);
        else if (m_writer)
            m_writer->finalize();
        releaseInputs();
        m_writer.reset();
        setActive(false);
        m_stoppedAt = now();
        // Runs after the writer is gone and replaces the mixer's duration with the one found in
        // the file.
        const CaptureRecovery recovery = recoverCapture(m_capturePath);
        m_recovery = recovery;
        m_durationMs = std::int64_t(recovery.durationMs);
        // Set this late, a failed recovery still finds a live state in fail. A failed publication
        // does too, since "completed" is not among the states fail skips.
        m_state = QStringLiteral("completed");
        publishNow();
    });
}

void RecordingSession::fail(const std::string &text)
{
    // A session that already ended by a failure stays as it was published: a second failure of the same trouble
    // (a finish that failed inside the capture pass) must not move its stop time or publish it again.
    if (m_state == u"idle" || m_state == u"failed" || m_state == u"recovered")
        return;
    // Each call has its own handler from here on, so one broken input does not keep the others
    // from being stopped and drained.
    for (const auto &input : m_inputs) {
        try {
            input->stop();
        } catch (...) {
        }
    }
    for (std::size_t i = 0; i < m_inputs.size(); ++i) {
        try {
            m_inputs[i]->pump(m_mixer, int(i));
        } catch (...) {
        }
        try {
            m_inputs[i]->flushTail(m_mixer, int(i));
        } catch (...) {
        }
    }
    if (m_writer) {
        try {
            encodeReady();
        } catch (...) {
        }
    }
    releaseInputs();
    if (m_writer) {
        try {
            m_writer->finalize();
        } catch (...) {
        }
        m_writer->abandon();
        m_writer.reset();
    }
    setActive(false);
    m_stoppedAt = now();
    m_error = QString::fromStdString(text);
    // The fallback if the salvage below throws; "recovered" replaces it only once recoverCapture
    // has returned.
    m_state = QStringLiteral("failed");
    try {
        const CaptureRecovery recovery = recoverCapture(m_capturePath);
        m_recovery = recovery;
        m_durationMs = std::int64_t(recovery.durationMs);
        m_state = QStringLiteral("recovered");
    } catch (...) {
    }
    try {
        publishNow();
    } catch (...) {
        m_error += QStringLiteral(" 녹음 상태 저장에도 실패했습니다.");
        // publishNow already raised the revision, so this snapshot carries the new number together
        // with the longer error text.
        m_publish(makeSnapshot(), false);
    }
}

void RecordingSession::releaseInputs()
{
    // Inputs before their connection: a stream never outlives the connection it came from.
    m_inputs.clear();
    m_connection.reset();
    m_process.reset();
    keepAwake(false);
}

void RecordingSession::shutDown()
{
    if (m_active) {
        try {
            // When this throws, fail has already ended the session, so the exception has nothing
            // more to tell.
            finish();
        } catch (...) {
        }
    }
    releaseInputs();
    if (m_writer) {
        m_writer->abandon();
        m_writer.reset();
    }
}

} // namespace tavoni
