/*
 * Plays a recording session as a state machine driven by method calls and a timer. A call is
 * decoded, logged and answered from its method's script queue if one is waiting; otherwise it is
 * handled for real, and exceptions become error replies. State changes go through publish, which
 * raises the revision, writes the manifest and pushes a snapshot. The audio owed is worked out
 * from the clock whenever a tick fires or a stretch ends, so pauses add nothing. A session ends
 * through finish or fail, and both read the capture back to get its final length.
 */
#include "tests/support/fake_recorder.h"

#include "host/recording/aac_capture_writer.h"
#include "host/recording/capture_folder.h"
#include "host/recording/capture_manifest.h"
#include "host/recording/capture_recovery.h"
#include "host/recording/native_recording.h"
#include "host/recording/recorder_arguments.h"
#include "host/recording/recorder_time.h"
#include "host/recording/recording_snapshot.h"
#include "host/recording/session_restore.h"
#include "platform/async/spawn.h"
#include "platform/channels/method_channel.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace tavoni::test {

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

constexpr std::int64_t kSampleRate = 44'100;
// The largest unsigned 32-bit value, used as the upper bound for the process id that start
// accepts.
constexpr std::int64_t kLargestProcessId = 4'294'967'295;
constexpr time::Micros kPublishEvery { 1'000'000 };

// Throws so that onMessage can turn the text into an error reply. Being noreturn lets
// value-returning callers such as handle end with it.
[[noreturn]] void refuse(const char *text)
{
    throw std::runtime_error(text);
}

QString channelName()
{
    return QString::fromLatin1(kNativeRecordingChannel);
}

/// The recorder's answer before any test changes it: what the host lists on the scripted sound server.
EncodableValue defaultInputSources()
{
    EncodableMap microphone;
    microphone[EncodableValue("id")] = EncodableValue("mic");
    microphone[EncodableValue("name")] = EncodableValue("스크립트 마이크");
    EncodableMap sources;
    sources[EncodableValue("microphones")] = EncodableValue(EncodableList { EncodableValue(microphone) });
    sources[EncodableValue("applications")] = EncodableValue(EncodableList {});
    sources[EncodableValue("supportsSystemAudio")] = EncodableValue(true);
    return sources;
}

// Takes both arguments by value so that they live in the coroutine while it waits for the app;
// references to the caller's temporaries would dangle by then.
QCoro::Task<void> sendSnapshot(channels::MethodChannel channel, EncodableValue snapshot)
{
    // The app's answer carries nothing.
    const channels::MethodReply reply = co_await channel.invoke(QStringLiteral("onRecordingSnapshot"), snapshot);
    (void)reply;
}

} // namespace

// The messenger, timers and clock are held by reference and used until destruction, so they must
// outlive this object.
FakeRecorder::FakeRecorder(channels::Messenger &hostEnd, async::Timers *timers, time::Clock *clock)
    : m_hostEnd(hostEnd)
    , m_timers(timers ? *timers : async::timers())
    , m_clock(clock ? *clock : time::clock())
    , m_inputSources(defaultInputSources())
{
    m_hostEnd.setMessageHandler(channelName(),
        [this](const QByteArray &message, channels::BinaryReply reply) { onMessage(message, std::move(reply)); });
}

FakeRecorder::~FakeRecorder()
{
    // The handler and the timer callback both capture this, so both are removed before the members
    // go.
    m_hostEnd.setMessageHandler(channelName(), {});
    if (m_tick)
        m_timers.cancel(*m_tick);
    if (m_writer)
        m_writer->abandon();
}

void FakeRecorder::failNext(const QString &method, const QString &code, const QString &message)
{
    m_scripts[method].push_back({ ScriptedReply::Kind::Error, code, message, {}, {} });
}

// Used up inside start, after "preparing" is published, whereas a script queued with failNext
// answers before start runs at all.
void FakeRecorder::refuseNextStart(AudioErrorCode code, const QString &message)
{
    m_startRefusals.emplace_back(code, message);
}

void FakeRecorder::answerNext(const QString &method, const EncodableValue &value)
{
    m_scripts[method].push_back({ ScriptedReply::Kind::Value, {}, {}, value, {} });
}

void FakeRecorder::answerNextWithBytes(const QString &method, const QByteArray &bytes)
{
    m_scripts[method].push_back({ ScriptedReply::Kind::Bytes, {}, {}, {}, bytes });
}

void FakeRecorder::pushRaw(const EncodableValue &argument)
{
    push(argument);
}

void FakeRecorder::failSession(const QString &text)
{
    fail(text);
}

void FakeRecorder::onMessage(const QByteArray &message, channels::BinaryReply reply)
{
    channels::MethodCall call;
    try {
        call = channels::decodeMethodCall(message);
    } catch (const std::exception &) {
        reply.send(channels::encodeErrorEnvelope({ QStringLiteral("malformed_message"), std::nullopt, {} }));
        return;
    }
    m_calls.append(call);
    if (auto script = m_scripts.find(call.method); script != m_scripts.end() && !script->empty()) {
        // Copied because pop_front destroys the queued element before the reply is built.
        const ScriptedReply scripted = script->front();
        script->pop_front();
        switch (scripted.kind) {
        case ScriptedReply::Kind::Error:
            reply.send(channels::encodeErrorEnvelope({ scripted.code, scripted.message, {} }));
            return;
        case ScriptedReply::Kind::Value:
            reply.send(channels::encodeSuccessEnvelope(scripted.value));
            return;
        case ScriptedReply::Kind::Bytes:
            reply.send(scripted.bytes);
            return;
        }
    }
    try {
        reply.send(channels::encodeSuccessEnvelope(handle(call.method, argumentMap(call.arguments))));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        reply.send(
            channels::encodeErrorEnvelope({ failureCode(failure), QString::fromStdString(failureText(failure)), {} }));
    }
}

EncodableValue FakeRecorder::handle(const QString &method, const EncodableValue &arguments)
{
    if (method == u"getInputSources")
        return m_inputSources;
    if (method == u"start")
        return start(arguments);
    // A paused or ended session reports 0 whatever level was set.
    if (method == u"getAmplitude")
        return m_state == u"recording" ? m_level : 0;
    if (method == u"getSnapshot")
        return snapshotFor(arguments);
    if (method == u"pause")
        return pause(arguments);
    if (method == u"resume")
        return resume(arguments);
    // Cancel takes the same path as stop, so the capture is finalized and kept rather than
    // removed.
    if (method == u"stop" || method == u"cancel")
        return stop(arguments);
    refuse("지원하지 않는 녹음 명령입니다.");
}

EncodableValue FakeRecorder::start(const EncodableValue &arguments)
{
    if (m_active)
        refuse("이미 녹음 중입니다.");
    // Parsed before any member changes, so a malformed request leaves the previous session's data
    // as it was.
    const StartRequest request = readStartRequest(arguments);
    const EncodableValue input(request.input);
    const QString kind = input.stringAt(u"kind");

    m_writer.reset();
    m_capturePath = request.capturePath;
    m_input = request.input;
    m_ownerUserId = arguments.stringAt(u"ownerUserId");
    m_sessionId = arguments.stringAt(u"sessionId");
    m_assetId = arguments.stringAt(u"assetId");
    // The length limit is kept in samples: 60 seconds become 60 * 44,100 = 2,646,000.
    m_maxSamples = request.maxDurationSeconds * kSampleRate;
    m_recovery.reset();
    // Revisions restart with each session. Since publish increments first, "preparing" carries
    // revision 1 and "recording" revision 2.
    m_durationMs = m_revision = 0;
    m_recordedBefore = time::Micros { 0 };
    m_startedAt = recorderTimeText(m_clock.now());
    m_stoppedAt.clear();
    m_error.clear();
    m_state = QStringLiteral("preparing");
    std::filesystem::create_directories(m_capturePath.parent_path());
    publish();

    EncodableMap snapshot;
    try {
        if (!m_startRefusals.empty()) {
            // A copy, not a reference, so code and message outlive the pop. The throw lands in the
            // catch below, like a real failure to open the input.
            const auto [code, message] = m_startRefusals.front();
            m_startRefusals.pop_front();
            throw AudioError(code, message.toStdString());
        }
        if (kind == u"application") {
            const std::optional<std::int64_t> processId = wholeNumber(input[u"processId"]);
            if (!processId || *processId < 1 || *processId > kLargestProcessId || *processId == ::getpid())
                refuse("녹음할 앱을 다시 선택해주세요.");
        }
        m_writer = std::make_unique<AacCaptureWriter>();
        m_writer->open(m_capturePath);
        // Set only once the writer is open, so a start that fails earlier never counts as active
        // and another can follow.
        m_active = true;
        m_state = QStringLiteral("recording");
        beginSegment();
        snapshot = publish();
    } catch (...) {
        // Publishes the failed session first; the rethrow then lets onMessage answer the start
        // call with the same error.
        fail(QString::fromStdString(failureText(std::current_exception())));
        throw;
    }
    return snapshot;
}

// Guards pause, resume and stop. An empty id is refused outright, so it cannot match a recorder
// that has had no session yet.
void FakeRecorder::checkSession(const EncodableValue &arguments) const
{
    const QString sessionId = arguments.stringAt(u"sessionId");
    if (sessionId.isEmpty() || sessionId != m_sessionId)
        refuse("녹음 세션이 일치하지 않습니다.");
}

// Answers in three ways. While a session is active, only its owner gets a snapshot, and a session
// id, if given, must match too. Otherwise a file path restores that capture from disk and makes it
// the current session. Without a path, the last session is returned to its owner. Everyone else
// gets null.
EncodableValue FakeRecorder::snapshotFor(const EncodableValue &arguments)
{
    const QString owner = arguments.stringAt(u"ownerUserId");
    if (m_active) {
        const QString sessionId = arguments.stringAt(u"sessionId");
        const bool mine
            = !owner.isEmpty() && owner == m_ownerUserId && (sessionId.isEmpty() || sessionId == m_sessionId);
        return mine ? EncodableValue(makeSnapshot()) : EncodableValue();
    }
    if (!arguments.stringAt(u"filePath").isEmpty()) {
        // Runs before any member is assigned, so a restore that throws leaves the current session
        // untouched.
        RestoredCapture restored = restoreCapture(arguments, m_clock.now());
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
        m_recovery = std::make_shared<CaptureRecovery>(restored.recovery);
        m_durationMs = std::int64_t(restored.recovery.durationMs);
        push(EncodableValue(restored.snapshot));
        return restored.snapshot;
    }
    return m_state != u"idle" && owner == m_ownerUserId ? EncodableValue(makeSnapshot()) : EncodableValue();
}

EncodableValue FakeRecorder::pause(const EncodableValue &arguments)
{
    checkSession(arguments);
    // A repeated pause succeeds without a new revision or push, while resume is refused unless the
    // session is paused.
    if (m_state == u"paused")
        return {};
    if (m_state != u"recording")
        refuse("녹음 중이 아닙니다.");
    // Comes before publish so that the snapshot's duration includes the audio up to this moment.
    endSegment();
    m_state = QStringLiteral("paused");
    publish();
    return {};
}

EncodableValue FakeRecorder::resume(const EncodableValue &arguments)
{
    checkSession(arguments);
    if (m_state != u"paused")
        refuse("일시정지한 녹음이 아닙니다.");
    m_state = QStringLiteral("recording");
    // Starts a new stretch from now; the time spent paused is never added to m_recordedBefore.
    beginSegment();
    publish();
    return {};
}

EncodableValue FakeRecorder::stop(const EncodableValue &arguments)
{
    checkSession(arguments);
    // A session that has already ended, for example at its length limit, skips this and just
    // answers with its final snapshot.
    if (m_active)
        finish();
    return makeSnapshot();
}

EncodableMap FakeRecorder::makeSnapshot() const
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
        .recovery = m_recovery.get() });
}

// The manifest is written before the push, so a failed write throws and the app hears nothing of
// that revision. The revision has still gone up, which the fallback in fail relies on.
EncodableMap FakeRecorder::publish()
{
    ++m_revision;
    EncodableMap snapshot = makeSnapshot();
    writeCaptureManifest(m_capturePath, snapshot);
    push(EncodableValue(snapshot));
    return snapshot;
}

void FakeRecorder::push(const EncodableValue &argument)
{
    // Only maps are kept for pushed(); a raw argument of another type is sent but not listed.
    if (const EncodableMap *snapshot = argument.getIf<EncodableMap>())
        m_pushed.append(*snapshot);
    async::spawn(
        sendSnapshot(channels::MethodChannel(m_hostEnd, channelName()), argument), QStringLiteral("[FakeRecorder] "));
}

void FakeRecorder::encodeDue()
{
    if (!m_writer)
        return;
    time::Micros recorded = m_recordedBefore;
    if (m_segmentStart)
        recorded += m_clock.monotonic() - *m_segmentStart;
    // The target comes from the total recorded time, not from the last step, so rounding does not
    // build up. After 2.5 seconds, 2,500,000 * 44,100 / 1,000,000 = 110,250 samples are due; with
    // 44,100 written, 66,150 are missing. At the limit, or on a second call at the same instant,
    // nothing is missing and nothing is written.
    const std::int64_t due = std::min(recorded.count() * kSampleRate / 1'000'000, m_maxSamples);
    const std::int64_t missing = due - std::int64_t(m_writer->samplesWritten());
    if (missing > 0) {
        const std::vector<std::int16_t> silence(std::size_t(missing), 0);
        m_writer->writeSamples(silence);
        m_writer->checkpoint();
    }
    // Follows the samples written rather than the clock, so the duration stops growing at the
    // length limit.
    m_durationMs = std::int64_t(m_writer->samplesWritten()) * 1000 / kSampleRate;
}

void FakeRecorder::beginSegment()
{
    m_segmentStart = m_clock.monotonic();
    // Arms one tick only; tick arms the next after each publication.
    m_tick = m_timers.start(kPublishEvery, [this] { tick(); });
}

void FakeRecorder::endSegment()
{
    // Counts the stretch that is still open, so it must not run between the addition and the reset
    // below, where that stretch would count twice. With no open stretch, as when stopping from a
    // pause, the rest adds nothing.
    encodeDue();
    if (m_segmentStart)
        m_recordedBefore += m_clock.monotonic() - *m_segmentStart;
    m_segmentStart.reset();
    if (m_tick)
        m_timers.cancel(*std::exchange(m_tick, std::nullopt));
}

void FakeRecorder::tick()
{
    // This timer has fired, so its id is dropped before endSegment could try to cancel it.
    m_tick.reset();
    try {
        encodeDue();
        if (std::int64_t(m_writer->samplesWritten()) >= m_maxSamples) {
            finish();
            return;
        }
        publish();
        m_tick = m_timers.start(kPublishEvery, [this] { tick(); });
    } catch (...) {
        // When finish throws, it has already called fail, and this second call returns at once
        // because the state is "failed" or "recovered".
        fail(QString::fromStdString(failureText(std::current_exception())));
    }
}

// The order matters: the last audio is encoded, the file finalized and the writer released before
// recoverCapture reads the file. The duration it reports replaces the running count.
void FakeRecorder::finish()
{
    try {
        endSegment();
        m_writer->finalize();
        m_writer.reset();
        m_active = false;
        m_stoppedAt = recorderTimeText(m_clock.now());
        m_recovery = std::make_shared<CaptureRecovery>(recoverCapture(m_capturePath));
        m_durationMs = std::int64_t(m_recovery->durationMs);
        m_state = QStringLiteral("completed");
        publish();
    } catch (...) {
        fail(QString::fromStdString(failureText(std::current_exception())));
        throw;
    }
}

// Safe to call twice: the state check keeps the first error and stop time. Each cleanup step
// swallows its own exception so that the later ones still run and the app still learns of the end.
void FakeRecorder::fail(const QString &text)
{
    if (m_state == u"idle" || m_state == u"failed" || m_state == u"recovered")
        return;
    try {
        endSegment();
    } catch (...) {
    }
    if (m_writer) {
        try {
            m_writer->finalize();
        } catch (...) {
        }
        m_writer->abandon();
        m_writer.reset();
    }
    m_active = false;
    m_stoppedAt = recorderTimeText(m_clock.now());
    m_error = text;
    // The fallback result, raised to "recovered" only when the capture can be read back.
    m_state = QStringLiteral("failed");
    try {
        m_recovery = std::make_shared<CaptureRecovery>(recoverCapture(m_capturePath));
        m_durationMs = std::int64_t(m_recovery->durationMs);
        m_state = QStringLiteral("recovered");
    } catch (...) {
    }
    try {
        publish();
    } catch (...) {
        // The manifest could not be written, so the snapshot is pushed without it, under the
        // revision publish had already taken.
        m_error += QStringLiteral(" 녹음 상태 저장에도 실패했습니다.");
        push(EncodableValue(makeSnapshot()));
    }
}

} // namespace tavoni::test
