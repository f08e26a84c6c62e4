/*
 * Answers the extractAudio call by running one extraction on a worker thread and handing its
 * outcome back to the thread this object lives on. A call passes the busy flag and the argument
 * check, then a thread runs the job, stores a Completion under the mutex and posts a queued call
 * that delivers it. The busy flag is released on delivery rather than when the work ends, so a
 * finished job still refuses new calls until its answer goes out. The destructor follows the same
 * delivery path, without waiting for the event loop.
 */
#include "host/media/audio_extract.h"

#include "host/media/audio_track_extraction.h"
#include "platform/async/guard.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace tavoni {

namespace {

const QString audioExtractTag = QStringLiteral("[AudioExtract] ");

const QString kErrorCode = QStringLiteral("AUDIO_IO_ERROR");
const char *const kUnknownFailure = "음성 추출 중 알 수 없는 오류가 발생했습니다.";

std::optional<std::string> stringArgument(const channels::EncodableValue &arguments, QStringView key)
{
    const std::optional<QString> value = arguments[key].toString();
    if (!value)
        return std::nullopt;
    return value->toStdString();
}

// filesystem_error derives from runtime_error, so its handler has to stand first or the broader
// one would take it.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::filesystem::filesystem_error &error) {
        // The system's own description of why the path could not be examined.
        return QString::fromStdString(error.code().message());
    } catch (const std::runtime_error &error) {
        return QString::fromStdString(error.what());
    } catch (...) {
        return QString::fromUtf8(kUnknownFailure);
    }
}

} // namespace

AudioExtract::AudioExtract(channels::Messenger &hostEnd, Seams seams, QObject *parent)
    : QObject(parent)
    , m_channel(hostEnd, QString::fromLatin1(kAudioExtractChannel))
    , m_seams(std::move(seams))
{
    // An empty seam gets the real implementation, and this happens before the handler is set, so a
    // call finds both filled.
    if (!m_seams.startThread)
        m_seams.startThread = [](std::function<void()> body) { return std::thread(std::move(body)); };
    if (!m_seams.extract)
        m_seams.extract = &extractAudioTrack;
    m_channel.setMethodCallHandler(
        [this](const channels::MethodCall &call, channels::MethodResult result) { onMethodCall(call, result); });
}

AudioExtract::~AudioExtract()
{
    // With the handler gone no new job can start, and the cancel flag is raised before the join,
    // which would otherwise last as long as the whole extraction.
    m_channel.setMethodCallHandler({});
    m_cancel.store(true);
    if (m_worker.joinable())
        m_worker.join();
    // The engine is still there: the cancelled call gets its answer now.
    deliverPending();
}

void AudioExtract::onMethodCall(const channels::MethodCall &call, channels::MethodResult result)
{
    if (call.method != QLatin1String("extractAudio")) {
        result.notImplemented();
        return;
    }
    // Testing and setting in one step lets a single call through; each early exit below must clear
    // the flag again.
    if (m_busy.exchange(true)) {
        result.error(kErrorCode, QStringLiteral("음성을 추출 중입니다."));
        return;
    }
    // Shared because the job's closure goes into a std::function, which needs copyable captures,
    // and because the catch below must still be able to reply.
    auto shared = std::make_shared<channels::MethodResult>(std::move(result));
    const std::optional<std::string> videoPath = stringArgument(call.arguments, u"videoPath");
    const std::optional<std::string> outputPath = stringArgument(call.arguments, u"outputPath");
    if (!call.arguments.isMap() || !videoPath || !outputPath) {
        m_busy.store(false);
        shared->error(kErrorCode, QStringLiteral("음성 추출 인수가 올바르지 않습니다."));
        return;
    }
    // The previous job stored its answer before its thread ended, so this wait is short.
    if (m_worker.joinable())
        m_worker.join();
    try {
        m_worker = m_seams.startThread(
            [this, shared, video = *videoPath, output = *outputPath, answer = call.arguments.stringAt(u"outputPath")] {
                runJob(shared, video, output, answer);
            });
    } catch (...) {
        // Without a thread the call would never be answered and every later one refused as busy.
        m_busy.store(false);
        shared->error(kErrorCode, QString::fromUtf8(kUnknownFailure));
    }
}

void AudioExtract::runJob(
    std::shared_ptr<channels::MethodResult> result, std::string videoPath, std::string outputPath, QString outputAnswer)
{
    QString error;
    try {
        m_seams.extract(videoPath, outputPath, m_cancel);
    } catch (...) {
        error = failureText(std::current_exception());
    }
    {
        // Stored before the delivery is posted, so whoever comes first, the queued call or the
        // destructor after its join, finds it.
        std::lock_guard lock(m_mutex);
        m_pending
            = std::make_unique<Completion>(Completion { std::move(result), std::move(outputAnswer), std::move(error) });
    }
    QMetaObject::invokeMethod(
        this, async::guarded(audioExtractTag, [this] { deliverPending(); }), Qt::QueuedConnection);
}

void AudioExtract::deliverPending()
{
    std::unique_ptr<Completion> completion;
    {
        // Moving the pointer out empties m_pending, so a second delivery does nothing, and the
        // reply runs without the mutex held.
        std::lock_guard lock(m_mutex);
        completion = std::move(m_pending);
    }
    if (completion)
        answer(*completion);
}

void AudioExtract::answer(const Completion &completion)
{
    // Cleared before the reply, so a new call made in response to it is not refused as busy.
    m_busy.store(false);
    if (completion.error.isEmpty())
        completion.result->success(completion.outputPath);
    else
        completion.result->error(kErrorCode, completion.error);
}

} // namespace tavoni
