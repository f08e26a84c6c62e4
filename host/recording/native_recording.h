#pragma once

#include "host/recording/recording_session.h"
#include "platform/channels/method_channel.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tavoni {

/// The recorder's channel.
inline constexpr const char *kNativeRecordingChannel = "com.tavoni.app/native_recording";

/// The host's recorder: serves "com.tavoni.app/native_recording" and pushes "onRecordingSnapshot". Every call is
/// copied on the UI thread, run on one worker thread in arrival order (which also reads the inputs between calls
/// while recording) and answered on the UI thread, exactly once. Made and destroyed on the UI thread; destroying it
/// finishes a running recording first.
class NativeRecording : public QObject
{
    Q_OBJECT

public:
    /// Requests waiting for the worker beyond which a new one is refused at once.
    static constexpr std::size_t kMaxWaiting = 32;

    NativeRecording(channels::Messenger &hostEnd, RecorderEnvironment environment, QObject *parent = nullptr);
    ~NativeRecording() override;

    /// A session is recording or paused. Any thread.
    bool isActive() const { return m_active.load(); }

    /// Finishes an active session and then reports `quitReady`, or `quitFailed` with the failure's text.
    void requestQuit();
    /// The computer is about to sleep: an active session ends as failed.
    void notifySleep();

Q_SIGNALS:
    void quitReady();
    void quitFailed(const QString &text);
    /// A publication reached the UI thread; `active` as the session stands now.
    void publicationApplied(bool active);

private:
    using Task = std::function<void()>;

    void onMethodCall(const channels::MethodCall &call, channels::MethodResult result);
    /// Queues `task` for the worker. A full queue or a closing recorder refuses it: a call is answered at once,
    /// a control task (quit, sleep) is accepted anyway unless the recorder is closing.
    void enqueue(Task task, std::shared_ptr<channels::MethodResult> result, bool control = false);
    void runWorker();
    void executeCall(const std::shared_ptr<channels::MethodResult> &result, const QString &method,
        const channels::EncodableValue &arguments);
    channels::EncodableValue handleMethodCall(const QString &method, const channels::EncodableValue &arguments);
    channels::EncodableValue inputSources();
    const std::string &encoderError();
    void postToUi(Task task);
    void drainUiQueue();
    void pushSnapshot(channels::EncodableMap snapshot, bool applied);

    channels::MethodChannel m_channel;
    RecorderEnvironment m_environment;
    std::atomic<bool> m_active { false };
    /// Why no call can be served, empty when the encoder is there; read and written on the worker only.
    std::string m_startupError;
    bool m_encoderChecked = false;

    std::mutex m_workerMutex;
    std::condition_variable m_workerWake;
    std::deque<Task> m_workerQueue;
    bool m_shutdown = false;

    std::mutex m_uiMutex;
    std::deque<Task> m_uiQueue;

    std::unique_ptr<RecordingSession> m_session;
    std::thread m_worker;
};

} // namespace tavoni
