#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

namespace channels {
class Messenger;
}

/// The app's client of the host's audio extraction: the sound track of a video becomes an M4A file before the
/// video is uploaded. UI thread only; calls may overlap, each with its own request id and progress callback.
class AudioExtractService
{
public:
    /// The share of the extraction done, 0.0 to 1.0.
    using Progress = std::function<void(double)>;

    /// `appEnd` is the app's end of the messenger; null for a host without channels (every extraction then
    /// answers none). It must outlive the service.
    explicit AudioExtractService(channels::Messenger *appEnd);
    ~AudioExtractService();
    AudioExtractService(const AudioExtractService &) = delete;
    AudioExtractService &operator=(const AudioExtractService &) = delete;

    /// Asks the host to write the sound of `videoPath` to `outputPath`; answers the path the host wrote, or none
    /// when the host refused, failed or has no extraction (the host's reason is not passed on: the caller fails
    /// with its own sentence). Throws only when the host answered something other than a path.
    QCoro::Task<std::optional<QString>> extractAudio(QString outputPath, QString videoPath, Progress onProgress = {});

private:
    struct State;

    void installProgressHandler();

    channels::Messenger *m_appEnd;
    std::shared_ptr<State> m_state;
};

/// The run's extraction client; the composition root installs it over the host's messenger.
extern const state::ServiceProvider<AudioExtractService> audioExtractServiceProvider;

} // namespace tavoni
