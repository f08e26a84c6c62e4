#pragma once

#include "app/services/upload/upload_outcome.h"
#include "platform/async/cancel_token.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

namespace http {
class Transport;
}
class ApiService;
class AudioExtractService;
class UploadAccountScope;
class UploadFolders;

/// The stage of a transfer; the last two are only the older upload screen's.
enum class UploadPhase { initializing, uploading, completing, done, error, duplicateFound };

/// The phase's name as diagnostics and views show it ("initializing", ..., "duplicateFound").
QString uploadPhaseName(UploadPhase phase);

/// One progress report of a transfer.
struct UploadProgress
{
    UploadPhase phase = UploadPhase::initializing;
    /// Share of the file sent, 0 to 1.
    double fraction = 0;
    qint64 uploadedChunks = 0;
    /// Chunks of the session; 0 before the intake.
    qint64 totalChunks = 0;
    /// Progress of a video's audio extraction, 0 to 1.
    std::optional<double> extractionProgress;
    /// The session status showed chunks missing.
    bool presentationMissingChunks = false;

    friend bool operator==(const UploadProgress &, const UploadProgress &) = default;
};

/// What one transfer sends and whom it tells.
struct UploadFileRequest
{
    /// Cancels every request and every wait of the transfer.
    std::optional<async::CancelToken> cancel;
    QString filePath;
    std::optional<QString> folderId;
    bool forceReprocess = false;
    /// The app's own recording: no format, extraction or duration checks.
    bool isRecording = false;
    std::optional<QString> title;
    /// Names from the job; the server's file name is made from them.
    std::optional<QString> filename;
    std::optional<QString> originalFilename;
    /// Pages of a document.
    std::optional<qint64> pageCount;
    /// The job's processing attempt; without it the server's is used and no session generation is sent.
    std::optional<QString> processingAttemptId;
    std::optional<QVariantMap> processingOptions;
    /// The job the file is sent for; the sound of a video is extracted under its id, so that the start-up repair
    /// can tell whose it is. A video sent without one cannot be extracted.
    std::optional<QString> mediaJobId;
    /// Called as it happens, in order.
    std::function<void(const UploadProgress &)> onProgress;
    /// "started", "completed" or "failed" of a video's audio extraction.
    std::function<void(const QString &)> onExtractionEvent;
    /// After each answered request with a request id: stage ("init", "status", "chunk", "attempt"), request id and
    /// upload id.
    std::function<void(const QString &, const QString &, const QString &)> onServerResponse;
    /// Awaited once the intake opened a session, before any chunk is sent.
    std::function<QCoro::Task<void>(QString uploadId, qint64 sessionGeneration)> onSessionInitialized;
};

/// Sends one local media file or document to the backend and waits until the server has taken it over as a task.
/// Keeps nothing between calls and writes no ledger: callers turn its reports and its answer into their state.
/// UI thread only.
class UploadService
{
public:
    using DurationProbe = std::function<QCoro::Task<std::optional<double>>(QString path)>;

    /// Everything handed in must outlive the service; `extract` may be null (a video then cannot be sent). The
    /// folders give the extraction its place and delete it again.
    UploadService(ApiService &api, UploadAccountScope &scope, UploadFolders &folders, AudioExtractService *extract,
        DurationProbe probe);

    /// How the transfer ended: read from the intake answer for a duplicate or a transfer committed at once, else
    /// the committed result of the finalisation wait, with the session once one was opened, and the local audio
    /// path only for an audio file this transfer extracted and left on disk.
    QCoro::Task<UploadOutcome> uploadFile(UploadFileRequest request);

    /// What puts chunk bodies on the wire: an UploadChunkSender unless set, null for the backend client's own.
    void setChunkTransport(std::shared_ptr<http::Transport> transport) { m_chunkTransport = std::move(transport); }

private:
    QCoro::Task<UploadOutcome> transferSession(
        const UploadFileRequest &request, QString source, QString serverFilename, std::optional<QString> userName);
    QCoro::Task<std::optional<QString>> extractAudio(const UploadFileRequest &request, QString videoPath);

    ApiService &m_api;
    UploadAccountScope &m_scope;
    UploadFolders &m_folders;
    AudioExtractService *m_extract;
    DurationProbe m_probe;
    std::shared_ptr<http::Transport> m_chunkTransport;
};

/// The one transfer service of the app; the composition root installs it.
extern const state::ServiceProvider<UploadService> uploadServiceProvider;

/// The name the server stores the file under: the clean original name, else the clean job file name, else the
/// clean base name, with the extension of what is sent ("m4a" for an extracted video, "bin" when none is known).
QString uploadServerFilename(const QString &baseName, const std::optional<QString> &originalFilename,
    const std::optional<QString> &filename, bool extractedVideo);
/// The content type of a file name, by its extension.
QString uploadContentType(const QString &filename);

} // namespace tavoni
