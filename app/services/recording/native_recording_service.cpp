/*
 * Turns recorder commands into asynchronous method calls, and the host's answers and pushes into
 * typed records. Commands go through call(), which turns a missing channel, an unserved method and
 * an error reply into exceptions; start and stop then read the reply with static parsers that need
 * no live service. Snapshots arrive pushed through onHostCall or fetched by getSnapshot, and both
 * paths feed ingest, so the hold follows whichever was read last. Only pushed snapshots are
 * emitted as a signal. Coroutines that need the object after a wait keep a QPointer to it, because
 * it may be destroyed before the reply comes.
 */
#include "app/services/recording/native_recording_service.h"

#include "app/core/format_error.h"
#include "app/core/list_parse_ledger.h"
#include "app/core/recording_hold.h"
#include "app/services/installed_service.h"
#include "app/services/recording/native_recording_errors.h"
#include "app/services/recording/recorder_values.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"

#include <QPointer>

#include <cmath>

namespace tavoni {

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

const QString kChannel = QStringLiteral("com.tavoni.app/native_recording");
/// Three hours: the longest recording the app asks for.
constexpr qint64 kMaxDurationSeconds = 10'800;

EncodableMap alert(const char *title, const char *body)
{
    return toEncodableMap({ { QStringLiteral("title"), title }, { QStringLiteral("body"), body } });
}

EncodableMap alertTexts()
{
    return toEncodableMap({
        { QStringLiteral("stopped"),
            alert("녹음이 멈췄어요", "녹음 중 문제가 생겨 멈췄어요. 지금까지 녹음은 보관했어요 · 눌러서 확인") },
        { QStringLiteral("limit"),
            alert("녹음을 마쳤어요",
                "녹음 가능 시간이 다 돼 녹음을 끝냈어요. 지금까지 녹음은 보관했어요 · 눌러서 확인") },
        { QStringLiteral("interrupted"),
            alert("녹음이 멈췄어요",
                "전화나 알람 때문에 녹음이 멈췄어요. 지금까지 녹음은 보관돼요 · 눌러서 이어서 녹음") },
        { QStringLiteral("micTaken"),
            alert("소리가 녹음되지 않고 있어요", "다른 앱이 마이크를 쓰고 있어요. 그 앱을 끄면 이어서 녹음돼요") },
    });
}

EncodableValue textOrNull(const std::optional<QString> &text)
{
    // A missing text is sent as an explicit null under its key; an empty string stays a text and
    // is not turned into null.
    return text ? EncodableValue(*text) : EncodableValue();
}

/// The reply as a map; null has been handled by the caller.
const EncodableValue &requireMap(const EncodableValue &reply, const char *method)
{
    if (!reply.isMap())
        throw FormatError(QStringLiteral("녹음 %1 결과 형식이 잘못됐습니다.").arg(QLatin1String(method)));
    return reply;
}

/// A start time the host sent, or `now` when it sent none the app can read.
time::Instant startedAtOf(const EncodableValue &reply, time::Instant now)
{
    // Only an absent, null, empty or unparsable text falls back to `now`. A value of another kind,
    // such as the number 5, makes optionalText throw and fails the whole reply.
    const std::optional<QString> text = recorder::optionalText(reply, u"startedAt");
    if (!text || text->isEmpty())
        return now;
    return time::parseIso(*text).value_or(now);
}

} // namespace

NativeRecordingService::NativeRecordingService(
    channels::Messenger *appEnd, RecordingHold &hold, ListParseLedger &ledger, QObject *parent)
    : QObject(parent)
    , m_hold(hold)
    , m_ledger(ledger)
{
    // Without a messenger m_channel stays empty, which call() later reports as
    // RecorderUnavailableError, so construction itself does not fail.
    if (!appEnd)
        return;
    m_channel.emplace(*appEnd, kChannel);
    // Served from the start rather than on first use, so no snapshot the host pushes passes the hold unseen.
    m_channel->setMethodCallHandler(
        [self = QPointer(this)](const channels::MethodCall &call, channels::MethodResult result) {
            if (self)
                self->onHostCall(call, result);
            else
                result.success();
        });
}

NativeRecordingService::~NativeRecordingService()
{
    // A QPointer turns null only in the QObject base destructor, after this body has run and the
    // members are gone, so the handler is removed here while the object is still whole.
    if (m_channel)
        m_channel->setMethodCallHandler({});
}

void NativeRecordingService::onHostCall(const channels::MethodCall &call, channels::MethodResult result)
{
    // The host wants no answer of substance; whatever happens here, it hears success.
    result.success();
    if (call.method == u"onRecordingSnapshot") {
        if (!call.arguments.isMap())
            return;
        try {
            // Parsing comes first and may throw, in which case neither the hold nor the listeners
            // hear of the push. The hold is updated before the signal, so a directly connected
            // listener already finds it in step with the snapshot.
            const NativeRecordingSnapshot snapshot = NativeRecordingSnapshot::fromMap(call.arguments);
            ingest(snapshot);
            Q_EMIT snapshots(snapshot);
        } catch (const FormatError &failure) {
            // One unreadable push is dropped; the next one a second later stands on its own.
            log::write(QStringLiteral("[NativeRecording] 녹음 상태를 읽지 못했습니다: ") + failure.message());
        }
    } else if (call.method == u"onOpenRecordingRequested") {
        Q_EMIT openRecordingRequests();
    }
}

void NativeRecordingService::ingest(const NativeRecordingSnapshot &snapshot)
{
    // Idle and ended snapshots pass false under the same name. A state the app does not know
    // counts as live, so it holds the notice back as well.
    m_hold.holdWhileRecording(QStringLiteral("native"), snapshot.isLive());
}

QCoro::Task<EncodableValue> NativeRecordingService::call(QString method, EncodableValue arguments)
{
    if (!m_channel)
        throw RecorderUnavailableError();
    // The copy lives in the coroutine frame, so the wait does not depend on m_channel. Nothing
    // after the co_await touches the service, which may be gone by then.
    const channels::MethodChannel channel = *m_channel;
    const channels::MethodReply reply = co_await channel.invoke(std::move(method), std::move(arguments));
    if (reply.isNotImplemented())
        throw RecorderUnavailableError();
    if (reply.isError())
        throw RecorderCallError(reply.error().code, reply.error().message);
    co_return reply.value();
}

RecorderArguments NativeRecordingService::startArguments(const NativeRecordingStart &request)
{
    RecorderArguments arguments {
        { QStringLiteral("filePath"), request.filePath },
        { QStringLiteral("notificationTitle"), "강의 녹음 중" },
        { QStringLiteral("notificationText"), "Tavoni이 강의를 녹음하고 있어요." },
        { QStringLiteral("sessionId"), request.sessionId },
        { QStringLiteral("assetId"), request.assetId },
        { QStringLiteral("ownerUserId"), request.ownerUserId },
        { QStringLiteral("maxDurationSeconds"), kMaxDurationSeconds },
        { QStringLiteral("alertTexts"), alertTexts() },
    };
    // The key is left out entirely when there is no input, unlike the snapshot query, which sends
    // null for its missing texts.
    if (request.input)
        arguments.append({ QStringLiteral("input"), request.input->toMap() });
    return arguments;
}

NativeRecordingStartResult NativeRecordingService::readStartReply(const EncodableValue &reply, time::Instant now)
{
    // Null gets its own error type here, before requireMap would report it as a malformed reply.
    if (reply.isNull())
        throw RecorderEmptyReplyError(QStringLiteral("네이티브 녹음 시작 결과가 비어 있습니다."));
    requireMap(reply, "start");
    recorder::optionalText(reply, u"filePath"); // must be text when present; the app knows its own path
    return { startedAtOf(reply, now) };
}

NativeRecordingStopResult NativeRecordingService::readStopReply(const EncodableValue &reply, time::Instant now)
{
    if (reply.isNull())
        throw RecorderEmptyReplyError(QStringLiteral("네이티브 녹음 종료 결과가 비어 있습니다."));
    requireMap(reply, "stop");
    NativeRecordingStopResult result;
    result.startedAt = startedAtOf(reply, now);
    const EncodableValue &seconds = reply[u"durationSeconds"];
    if (!seconds.isNull()) {
        const std::optional<double> number = seconds.toDouble();
        // Beyond the 64-bit range the conversion below has no defined result; no recording is that long.
        constexpr double limit = 9'223'372'036'854'775'808.0; // 2^63
        // The rounded value is tested because that is what gets converted. 2^63 is refused since
        // the largest qint64 is 2^63 - 1, while -2^63 itself fits. NaN would slip through both
        // comparisons, hence the separate finiteness test.
        if (!number || !std::isfinite(*number) || std::round(*number) >= limit || std::round(*number) < -limit)
            throw FormatError(QStringLiteral("녹음 종료 결과의 \"durationSeconds\" 값은 숫자여야 합니다."));
        // Halves away from zero: 59.5 s of audio is a minute.
        result.durationSeconds = qint64(std::round(*number));
    }
    // A reply without a state counts as a completed recording; an empty text is kept as it is.
    result.state = recorder::optionalText(reply, u"state").value_or(QStringLiteral("completed"));
    return result;
}

QCoro::Task<NativeRecordingStartResult> NativeRecordingService::start(NativeRecordingStart request)
{
    // QCoro tasks begin running when they are created, so the command goes out here and the next
    // statement only waits for its reply.
    QCoro::Task<EncodableValue> sent
        = call(QStringLiteral("start"), EncodableValue(toEncodableMap(startArguments(request))));
    const EncodableValue reply = co_await std::move(sent);
    // The clock is read after the reply has arrived, so the fallback start time is the moment of
    // the answer, not of the request.
    co_return readStartReply(reply, time::clock().now());
}

QCoro::Task<NativeRecordingStopResult> NativeRecordingService::stop(QString sessionId)
{
    QCoro::Task<EncodableValue> sent = call(QStringLiteral("stop"),
        EncodableValue(toEncodableMap(
            { { QStringLiteral("saveAsPending"), false }, { QStringLiteral("sessionId"), sessionId } })));
    const EncodableValue reply = co_await std::move(sent);
    co_return readStopReply(reply, time::clock().now());
}

QCoro::Task<void> NativeRecordingService::pause(QString sessionId)
{
    QCoro::Task<EncodableValue> sent
        = call(QStringLiteral("pause"), EncodableValue(toEncodableMap({ { QStringLiteral("sessionId"), sessionId } })));
    co_await std::move(sent);
}

QCoro::Task<void> NativeRecordingService::resume(QString sessionId)
{
    QCoro::Task<EncodableValue> sent = call(
        QStringLiteral("resume"), EncodableValue(toEncodableMap({ { QStringLiteral("sessionId"), sessionId } })));
    co_await std::move(sent);
}

QCoro::Task<int> NativeRecordingService::getAmplitude()
{
    QCoro::Task<EncodableValue> sent = call(QStringLiteral("getAmplitude"));
    const EncodableValue reply = co_await std::move(sent);
    if (reply.isNull())
        co_return 0;
    const std::optional<std::int64_t> level = reply.toInt();
    if (!level)
        throw FormatError(QStringLiteral("녹음 입력 크기 형식이 잘못됐습니다."));
    co_return int(*level);
}

QCoro::Task<std::optional<NativeRecordingSnapshot>> NativeRecordingService::getSnapshot(
    NativeRecordingSnapshotQuery query)
{
    QPointer self(this);
    QCoro::Task<EncodableValue> sent = call(QStringLiteral("getSnapshot"),
        EncodableValue(toEncodableMap({
            { QStringLiteral("filePath"), textOrNull(query.filePath) },
            { QStringLiteral("sessionId"), textOrNull(query.sessionId) },
            { QStringLiteral("assetId"), textOrNull(query.assetId) },
            { QStringLiteral("ownerUserId"), query.ownerUserId },
        })));
    const EncodableValue reply = co_await std::move(sent);
    // "No such session" returns before ingest, so the hold stays as the last snapshot left it.
    if (reply.isNull())
        co_return std::nullopt;
    const NativeRecordingSnapshot snapshot = NativeRecordingSnapshot::fromMap(requireMap(reply, "getSnapshot"));
    // The snapshot is a local value, so the caller gets it even when the service was destroyed
    // during the wait; only the hold update is skipped.
    if (self)
        self->ingest(snapshot);
    co_return snapshot;
}

QCoro::Task<DesktopRecordingSources> NativeRecordingService::getInputSources()
{
    QPointer self(this);
    QCoro::Task<EncodableValue> sent = call(QStringLiteral("getInputSources"));
    const EncodableValue reply = co_await std::move(sent);
    // Unlike getSnapshot, the parse needs the service's ledger, so a reply that outlives the
    // service cannot be read and the call fails.
    if (!self)
        throw RecorderUnavailableError();
    co_return DesktopRecordingSources::fromReply(reply, self->m_ledger);
}

const state::ServiceProvider<NativeRecordingService> nativeRecordingServiceProvider { QStringLiteral(
                                                                                          "nativeRecordingService"),
    state::Lifetime::KeepAlive, requireInstalled<NativeRecordingService>("the recorder client") };

} // namespace tavoni
