/*
 * Sends requests to the host to extract a video's sound and carries the host's progress reports
 * back to the right caller. Each request takes a fresh number that travels in its arguments, and
 * the host's progress calls bring that number back to find the callback in a shared state. The
 * waiting coroutine holds that state strongly and the channel handler weakly, so neither needs the
 * service object itself once it has the state. A host error or an empty answer ends as no path,
 * while an answer of another type throws.
 */
#include "app/services/upload/audio_extract_service.h"

#include "app/core/format_error.h"
#include "app/services/installed_service.h"
#include "platform/channels/method_channel.h"
#include "platform/log/log.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tavoni {

namespace {

const QString kChannel = QStringLiteral("com.tavoni.app/audio_extract");

} // namespace

struct AudioExtractService::State
{
    bool handlerInstalled = false;
    std::int64_t lastRequestId = 0;
    std::map<std::int64_t, Progress> progressCallbacks;
};

AudioExtractService::AudioExtractService(channels::Messenger *appEnd)
    : m_appEnd(appEnd)
    , m_state(std::make_shared<State>())
{
}

AudioExtractService::~AudioExtractService()
{
    // An empty handler replaces the installed one, and only a service that installed one touches
    // the channel here.
    if (m_appEnd && m_state->handlerInstalled)
        channels::MethodChannel(*m_appEnd, kChannel).setMethodCallHandler({});
}

void AudioExtractService::installProgressHandler()
{
    // The first extraction installs the handler; later ones find the flag set and reuse it.
    if (!m_appEnd || m_state->handlerInstalled)
        return;
    m_state->handlerInstalled = true;
    // The host may report progress for any running request; anything it sends that does not fit is dropped, and
    // every call is answered, so the host never waits on the app.
    channels::MethodChannel(*m_appEnd, kChannel)
        .setMethodCallHandler(
            [weak = std::weak_ptr<State>(m_state)](const channels::MethodCall &call, channels::MethodResult result) {
                result.success();
                // The handler does not keep the state alive: once the service and its waiting
                // extractions are gone, the lock gives null and the report is dropped.
                const std::shared_ptr<State> state = weak.lock();
                if (!state || call.method != QLatin1String("progress") || !call.arguments.isMap())
                    return;
                const std::optional<double> progress = call.arguments.doubleAt(u"progress");
                const std::optional<std::int64_t> requestId = call.arguments.intAt(u"requestId");
                // The finite check has to come before the clamp, because std::clamp hands NaN back
                // unchanged. Finite values outside the range are pulled in: 1.2 is reported as 1.0
                // and -0.1 as 0.0.
                if (!progress || !std::isfinite(*progress) || !requestId)
                    return;
                const auto callback = state->progressCallbacks.find(*requestId);
                if (callback != state->progressCallbacks.end() && callback->second)
                    callback->second(std::clamp(*progress, 0.0, 1.0));
            });
}

QCoro::Task<std::optional<QString>> AudioExtractService::extractAudio(
    QString outputPath, QString videoPath, Progress onProgress)
{
    if (!m_appEnd)
        co_return std::nullopt;
    installProgressHandler();
    // Held by the task, so an answer arriving after the service is gone still finds its callbacks to clear.
    const std::shared_ptr<State> state = m_state;
    const std::int64_t requestId = ++state->lastRequestId;
    // Registered before the call goes out, so a report that arrives before the final answer finds
    // its callback.
    if (onProgress)
        state->progressCallbacks[requestId] = std::move(onProgress);

    channels::EncodableMap arguments { { channels::EncodableValue(QStringLiteral("videoPath")), videoPath },
        { channels::EncodableValue(QStringLiteral("outputPath")), outputPath },
        { channels::EncodableValue(QStringLiteral("requestId")), requestId } };
    const channels::MethodChannel channel(*m_appEnd, kChannel);
    QCoro::Task<channels::MethodReply> call = channel.invoke(QStringLiteral("extractAudio"), std::move(arguments));
    const channels::MethodReply reply = co_await std::move(call);
    // Erased before the reply is examined, so each outcome below, the throw included, leaves no
    // callback behind.
    state->progressCallbacks.erase(requestId);

    if (reply.isError()) {
        // The caller fails with its own sentence; the host's names the step that failed.
        log::write(QStringLiteral("[AudioExtract] 음성 추출 실패: ")
            + reply.error().message.value_or(reply.error().code) + QStringLiteral(" (") + reply.error().code + u')');
        co_return std::nullopt;
    }
    // A reply that is neither an error nor a success also counts as no path.
    if (!reply.isSuccess() || reply.value().isNull())
        co_return std::nullopt;
    if (const std::optional<QString> path = reply.value().toString())
        co_return path;
    throw FormatError(QStringLiteral("extractAudio answered something other than a path"));
}

const state::ServiceProvider<AudioExtractService> audioExtractServiceProvider { QStringLiteral("audioExtractService"),
    state::Lifetime::KeepAlive, requireInstalled<AudioExtractService>("the audio extraction client") };

} // namespace tavoni
