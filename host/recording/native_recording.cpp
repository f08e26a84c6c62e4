/*
 * Serves the recorder's method channel by passing work between two queues. Calls arriving on the
 * UI thread become tasks for one worker thread, which alone drives the session once it runs and
 * reads the inputs between tasks. Answers, snapshots and quit reports go back through the UI
 * queue, so the channel and the signals are used on the UI thread. Each queue has its own mutex,
 * and neither is held while a task runs. Shutting down joins the worker first and then drains what
 * it posted.
 */
#include "host/recording/native_recording.h"

#include "host/recording/audio_error.h"
#include "host/recording/recorder_arguments.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"

#include "host/recording/libav.h"

#include <chrono>
#include <stdexcept>

#include <unistd.h>

namespace tavoni {

namespace {

const QString nativeRecordingTag = QStringLiteral("[NativeRecording] ");

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

// The longest the worker sleeps when no task arrives, and so the usual gap between capture passes.
constexpr auto kPassEvery = std::chrono::milliseconds(5);

// Both parameters are taken by value because the coroutine outlives the call that started it;
// references would dangle while it waits for the reply.
QCoro::Task<void> sendSnapshot(channels::MethodChannel channel, EncodableValue snapshot)
{
    // Nothing to do with the reply: the app may not listen yet.
    const channels::MethodReply reply = co_await channel.invoke(QStringLiteral("onRecordingSnapshot"), snapshot);
    (void)reply;
}

} // namespace

NativeRecording::NativeRecording(channels::Messenger &hostEnd, RecorderEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_channel(hostEnd, QString::fromLatin1(kNativeRecordingChannel))
    , m_environment(std::move(environment))
{
    // Zero means the caller left the choice open. It is filled in before the session is made from
    // this environment.
    if (m_environment.ownProcessId == 0)
        m_environment.ownProcessId = ::getpid();
    m_session
        = std::make_unique<RecordingSession>(m_environment, m_active, [this](EncodableMap snapshot, bool applied) {
              postToUi([this, snapshot = std::move(snapshot), applied]() mutable {
                  pushSnapshot(std::move(snapshot), applied);
              });
          });
    // Started after the session exists, since the worker uses it from its first pass.
    m_worker = std::thread([this] { runWorker(); });
    m_channel.setMethodCallHandler(
        [this](const channels::MethodCall &call, channels::MethodResult result) { onMethodCall(call, result); });
}

NativeRecording::~NativeRecording()
{
    // Cleared first, so no new call reaches a recorder that is closing.
    m_channel.setMethodCallHandler({});
    {
        std::lock_guard lock(m_workerMutex);
        m_shutdown = true;
    }
    m_workerWake.notify_one();
    m_worker.join();
    // What the worker posted while finishing: the last answers and snapshots.
    drainUiQueue();
    m_session.reset();
}

void NativeRecording::onMethodCall(const channels::MethodCall &call, channels::MethodResult result)
{
    // Shared because both the queued task and the refusal path in enqueue need it, and a
    // std::function must be copyable.
    auto shared = std::make_shared<channels::MethodResult>(std::move(result));
    enqueue([this, shared, method = call.method,
                arguments = argumentMap(call.arguments)] { executeCall(shared, method, arguments); },
        shared);
}

void NativeRecording::requestQuit()
{
    enqueue(
        [this] {
            // Caught here because an exception leaving a task would escape the worker thread and
            // end the process.
            try {
                // Asked on the worker, after the calls queued earlier have run, so a start still
                // waiting at the time of the request is finished too.
                if (m_session->active())
                    m_session->finish();
                postToUi([this] { Q_EMIT quitReady(); });
            } catch (...) {
                const QString text = QString::fromStdString(failureText(std::current_exception()));
                postToUi([this, text] { Q_EMIT quitFailed(text); });
            }
        },
        nullptr, true);
}

void NativeRecording::notifySleep()
{
    enqueue(
        [this] {
            if (m_session->active())
                m_session->fail("컴퓨터가 잠들어 녹음이 중단되었습니다.");
        },
        nullptr, true);
}

void NativeRecording::enqueue(Task task, std::shared_ptr<channels::MethodResult> result, bool control)
{
    bool refused = false;
    {
        std::lock_guard lock(m_workerMutex);
        // The task being run has already left the queue, so 32 calls may wait behind it and the
        // next is refused. Control tasks skip this limit.
        refused = m_shutdown || (!control && m_workerQueue.size() >= kMaxWaiting);
        if (!refused)
            m_workerQueue.push_back(std::move(task));
    }
    if (!refused) {
        m_workerWake.notify_one();
        return;
    }
    // A control task carries no result, so its refusal is silent.
    if (result)
        postToUi([result] {
            result->error(QStringLiteral("native_recording"), QStringLiteral("녹음 요청이 너무 많습니다."));
        });
}

void NativeRecording::runWorker()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_workerMutex);
            // The predicate covers a notification sent before the wait began; the timeout lets
            // capture go on without tasks.
            m_workerWake.wait_for(lock, kPassEvery, [this] { return m_shutdown || !m_workerQueue.empty(); });
            if (m_shutdown)
                break;
            if (!m_workerQueue.empty()) {
                task = std::move(m_workerQueue.front());
                m_workerQueue.pop_front();
            }
        }
        if (task)
            task();
        // At most one task runs before each pass, so a burst of calls cannot hold off reading the
        // inputs until the queue is empty.
        if (m_session->recording())
            m_session->capturePass();
    }
    // Runs before the thread ends, so whatever it posts is there for the destructor to drain after
    // the join.
    m_session->shutDown();
}

// Asked at the first call rather than when the worker starts, and without keeping the media libraries: a run that
// never records does not hold them.
const std::string &NativeRecording::encoderError()
{
    if (m_encoderChecked)
        return m_startupError;
    // Set before asking, so a failure is remembered too: the question is put once and its answer
    // holds for this recorder's life.
    m_encoderChecked = true;
    try {
        const bool found = m_environment.hasEncoder ? m_environment.hasEncoder(m_environment.encoderName)
                                                    : hasEncoder(m_environment.encoderName);
        if (!found)
            m_startupError
                = audioErrorMessage("음성 압축 서비스 초기화 실패", std::uint32_t(AVERROR_ENCODER_NOT_FOUND));
    } catch (const AudioError &error) {
        m_startupError = error.what();
    }
    return m_startupError;
}

void NativeRecording::executeCall(
    const std::shared_ptr<channels::MethodResult> &result, const QString &method, const EncodableValue &arguments)
{
    // Comes before the method is looked at, so without the encoder even listing the input sources
    // is answered with this error.
    if (!encoderError().empty()) {
        const QString text = QString::fromStdString(m_startupError);
        postToUi([result, text] { result->error(QStringLiteral("AUDIO_SOURCE_UNAVAILABLE"), text); });
        return;
    }
    try {
        EncodableValue value = handleMethodCall(method, arguments);
        postToUi([result, value = std::move(value)] { result->success(value); });
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        const QString code = failureCode(failure);
        const QString text = QString::fromStdString(failureText(failure));
        postToUi([result, code, text] { result->error(code, text); });
    }
}

EncodableValue NativeRecording::handleMethodCall(const QString &method, const EncodableValue &arguments)
{
    if (method == u"getInputSources")
        return inputSources();
    if (method == u"start")
        return m_session->start(arguments);
    if (method == u"getAmplitude")
        return m_session->amplitude();
    if (method == u"getSnapshot")
        return m_session->snapshotFor(arguments);
    if (method == u"pause")
        return m_session->pause(arguments);
    if (method == u"resume")
        return m_session->resume(arguments);
    if (method == u"stop" || method == u"cancel")
        return m_session->stop(arguments);
    // Becomes an error reply in executeCall, like any other exception from a handler.
    throw std::runtime_error("지원하지 않는 녹음 명령입니다.");
}

EncodableValue NativeRecording::inputSources()
{
    const AudioInputSources sources = m_environment.backend->listInputSources(m_environment.ownProcessId);
    EncodableList microphones;
    for (const AudioMicrophone &microphone : sources.microphones) {
        EncodableMap item;
        item[EncodableValue("id")] = EncodableValue(QString::fromStdString(microphone.id));
        item[EncodableValue("name")] = EncodableValue(QString::fromStdString(microphone.name));
        microphones.emplace_back(std::move(item));
    }
    EncodableList applications;
    for (const AudioApplication &application : sources.applications) {
        EncodableMap item;
        item[EncodableValue("id")] = EncodableValue(std::int64_t(application.processId));
        item[EncodableValue("name")] = EncodableValue(QString::fromStdString(application.name));
        applications.emplace_back(std::move(item));
    }
    EncodableMap map;
    map[EncodableValue("microphones")] = EncodableValue(std::move(microphones));
    map[EncodableValue("applications")] = EncodableValue(std::move(applications));
    map[EncodableValue("supportsSystemAudio")] = EncodableValue(sources.supportsSystemAudio);
    return map;
}

void NativeRecording::postToUi(Task task)
{
    {
        std::lock_guard lock(m_uiMutex);
        m_uiQueue.push_back(std::move(task));
    }
    // One wake-up is queued per task, but the first drain takes everything waiting: with two tasks
    // posted, the second drain may find nothing.
    QMetaObject::invokeMethod(
        this, async::guarded(nativeRecordingTag, [this] { drainUiQueue(); }), Qt::QueuedConnection);
}

void NativeRecording::drainUiQueue()
{
    std::deque<Task> tasks;
    {
        std::lock_guard lock(m_uiMutex);
        // Swapped out so the tasks run without the lock; one that posts again would otherwise
        // deadlock.
        tasks.swap(m_uiQueue);
    }
    for (Task &task : tasks)
        task();
}

void NativeRecording::pushSnapshot(EncodableMap snapshot, bool applied)
{
    async::spawn(sendSnapshot(m_channel, EncodableValue(std::move(snapshot))), QStringLiteral("[NativeRecording] "));
    if (applied)
        Q_EMIT publicationApplied(m_active.load());
}

} // namespace tavoni
