#pragma once

#include "platform/channels/method_channel.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tavoni {

/// The extraction service's channel.
inline constexpr const char *kAudioExtractChannel = "com.tavoni.app/audio_extract";

/// Serves "extractAudio" on "com.tavoni.app/audio_extract": the sound of a video becomes a small ".m4a" beside
/// it before the video is uploaded. One job at a time on a thread of its own, answered on the UI thread. Made and
/// destroyed on the UI thread; destroying it cancels a running job and answers it.
class AudioExtract : public QObject
{
    Q_OBJECT

public:
    /// Starts a job's thread; throws (std::system_error) when no thread can be had.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;
    /// The work of one job: video path, output path and the cancel flag; throws on failure.
    using Extractor = std::function<void(const std::string &, const std::string &, const std::atomic<bool> &)>;

    struct Seams
    {
        ThreadStarter startThread;
        Extractor extract;
    };

    explicit AudioExtract(channels::Messenger &hostEnd, Seams seams = {}, QObject *parent = nullptr);
    ~AudioExtract() override;

private:
    struct Completion
    {
        std::shared_ptr<channels::MethodResult> result;
        QString outputPath;
        QString error;
    };

    void onMethodCall(const channels::MethodCall &call, channels::MethodResult result);
    void runJob(std::shared_ptr<channels::MethodResult> result, std::string videoPath, std::string outputPath,
        QString outputAnswer);
    void deliverPending();
    void answer(const Completion &completion);

    channels::MethodChannel m_channel;
    Seams m_seams;
    std::atomic<bool> m_busy { false };
    std::atomic<bool> m_cancel { false };
    std::thread m_worker;
    std::mutex m_mutex;
    std::unique_ptr<Completion> m_pending;
};

} // namespace tavoni
