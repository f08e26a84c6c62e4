/*
 * Carries one local file to the backend as a chunked upload session and waits for the server to
 * take it over. Control runs from uploadFile, which checks the format, picks the server name and
 * extracts the sound of a video, into transferSession, which hashes, opens the session, sends the
 * missing chunks and waits for finalisation. The request lives in the frame of uploadFile and the
 * steps below it borrow it by reference, so each step is awaited before that frame ends. Refusals
 * and cancellation leave as exceptions; duplicates and finished transfers come back as an outcome.
 */
#include "app/services/upload/upload_transfer.h"

#include "app/core/format_error.h"
#include "app/core/lecture_title.h"
#include "app/core/retry.h"
#include "app/core/supported_formats.h"
#include "app/services/api/api_service.h"
#include "app/services/book/book_file_rules.h"
#include "app/services/installed_service.h"
#include "app/services/upload/audio_extract_service.h"
#include "app/services/upload/media_length_limits.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_cancellation.h"
#include "app/services/upload/upload_chunk_reader.h"
#include "app/services/upload/upload_chunk_sender.h"
#include "app/services/upload/upload_failure_decision.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_protocol.h"
#include "app/services/upload/upload_transfer_steps.h"
#include "platform/async/future.h"
#include "platform/crypto/sha256_file.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <stdexcept>

namespace tavoni {

namespace {

void report(const UploadFileRequest &request, const UploadProgress &progress)
{
    if (request.onProgress)
        request.onProgress(progress);
}

void reportAnswer(
    const UploadFileRequest &request, const QString &stage, const QString &requestId, const QString &uploadId)
{
    if (!request.onServerResponse || requestId.isEmpty())
        return;
    request.onServerResponse(stage, requestId, uploadId);
}

// Backslashes count as separators too, so "C:\a\b.mp3" gives "b.mp3". A path that ends in a
// separator gives an empty string.
QString lastSegment(const QString &path)
{
    QString normalized = path;
    normalized.replace(u'\\', u'/');
    return normalized.section(u'/', -1);
}

// Gives none for a missing or blank name and for one that looks like an internal media id, so
// callers can fall through to their next candidate. The second trim removes spaces that stood next
// to a separator.
std::optional<QString> cleanName(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    const QString segment = lastSegment(name->trimmed()).trimmed();
    if (segment.isEmpty() || looksLikeInternalMediaId(segment))
        return std::nullopt;
    return segment;
}

using ServerResponseReport = std::function<void(const QString &, const QString &, const QString &)>;

// One read of the processing attempt, sent once (the finalisation wait decides about trying again).
QCoro::Task<UploadAttemptAnswer> readAttempt(ApiService &api, QString attemptId,
    std::optional<async::CancelToken> cancel, ServerResponseReport onServerResponse, QString uploadId)
{
    // The parameters are taken by value because the coroutine may still be suspended when the
    // caller's own copies are gone.
    QCoro::Task<UploadAttemptAnswer> reading = api.getUploadAttempt(attemptId, cancel, false);
    UploadAttemptAnswer answer = co_await std::move(reading);
    if (onServerResponse && !answer.requestId.isEmpty())
        onServerResponse(QStringLiteral("attempt"), answer.requestId, uploadId);
    co_return answer;
}

} // namespace

QString uploadPhaseName(UploadPhase phase)
{
    switch (phase) {
    case UploadPhase::initializing:
        return QStringLiteral("initializing");
    case UploadPhase::uploading:
        return QStringLiteral("uploading");
    case UploadPhase::completing:
        return QStringLiteral("completing");
    case UploadPhase::done:
        return QStringLiteral("done");
    case UploadPhase::error:
        return QStringLiteral("error");
    case UploadPhase::duplicateFound:
        return QStringLiteral("duplicateFound");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new phase lacks a name.
    return QString();
}

QString uploadServerFilename(const QString &baseName, const std::optional<QString> &originalFilename,
    const std::optional<QString> &filename, bool extractedVideo)
{
    const std::optional<QString> name = cleanName(originalFilename) ? cleanName(originalFilename)
        : cleanName(filename)                                       ? cleanName(filename)
                                                                    : cleanName(baseName);
    // The extension comes from the file on disk, not from the user's name, because it has to
    // describe the bytes sent. "Talk.mov" with its sound extracted becomes "Talk.m4a".
    QString extension = extractedVideo ? QStringLiteral("m4a") : SupportedFormats::extensionOf(baseName);
    if (extension.isEmpty())
        extension = QStringLiteral("bin");
    if (!name)
        return QStringLiteral("upload.") + extension;
    const qsizetype dot = name->lastIndexOf(u'.');
    // Only a dot after the first character splits the name: "week.1.mp4" keeps the stem "week.1",
    // while ".notes" has its dot at 0 and stays whole.
    const QString stem = dot > 0 ? name->left(dot) : *name;
    return stem + u'.' + extension;
}

// Callers pass the server file name, so the sound taken from a video is declared as audio/mp4
// through its m4a ending, not as the video it came from.
QString uploadContentType(const QString &filename)
{
    static const QHash<QString, QString> types {
        { QStringLiteral("mp3"), QStringLiteral("audio/mpeg") },
        { QStringLiteral("wav"), QStringLiteral("audio/wav") },
        { QStringLiteral("m4a"), QStringLiteral("audio/mp4") },
        { QStringLiteral("aac"), QStringLiteral("audio/aac") },
        { QStringLiteral("flac"), QStringLiteral("audio/flac") },
        { QStringLiteral("ogg"), QStringLiteral("audio/ogg") },
        { QStringLiteral("wma"), QStringLiteral("audio/x-ms-wma") },
        { QStringLiteral("mp4"), QStringLiteral("video/mp4") },
        { QStringLiteral("mov"), QStringLiteral("video/quicktime") },
        { QStringLiteral("avi"), QStringLiteral("video/x-msvideo") },
        { QStringLiteral("mkv"), QStringLiteral("video/x-matroska") },
        { QStringLiteral("webm"), QStringLiteral("video/webm") },
        { QStringLiteral("pdf"), QStringLiteral("application/pdf") },
    };
    return types.value(SupportedFormats::extensionOf(filename), QStringLiteral("application/octet-stream"));
}

// The chunk sender is created once and shared by the chunks of every transfer until
// setChunkTransport replaces it.
UploadService::UploadService(ApiService &api, UploadAccountScope &scope, UploadFolders &folders,
    AudioExtractService *extract, DurationProbe probe)
    : m_api(api)
    , m_scope(scope)
    , m_folders(folders)
    , m_extract(extract)
    , m_probe(std::move(probe))
    , m_chunkTransport(std::make_shared<UploadChunkSender>())
{
}

QCoro::Task<UploadOutcome> UploadService::uploadFile(UploadFileRequest request)
{
    const QString baseName = lastSegment(request.filePath);
    // A recording is never a document. For other files isBookFile decides, and the pdf extension
    // is asked only when it has no answer.
    const bool isBook = !request.isRecording
        && isBookFile(request.filePath, request.originalFilename)
               .value_or(SupportedFormats::extensionOf(baseName) == QStringLiteral("pdf"));
    // Checked before any extraction, hashing or request, so an unsupported file costs nothing but
    // this test.
    if (!request.isRecording && !isBook
        && !SupportedFormats::mediaExtensions().contains(SupportedFormats::extensionOf(baseName)))
        throw UploadValidationException(
            QStringLiteral("이 파일 형식은 올릴 수 없어요. 오디오: mp3·wav·m4a·aac·flac·ogg·wma / 동영상: mp4·mov"));
    // A missing page count is refused like a count below 1, since the file could not be read as a
    // document. A count equal to the limit still passes.
    if (isBook) {
        if (!request.pageCount || *request.pageCount < 1)
            throw UploadValidationException(
                QStringLiteral("쪽 수를 읽지 못했어요. 암호가 걸렸거나 손상된 PDF는 올릴 수 없어요."));
        if (*request.pageCount > SupportedFormats::pdfPageLimit)
            throw UploadValidationException(SupportedFormats::pdfTooManyPagesMessage(*request.pageCount));
    }
    const std::optional<QString> userName
        = cleanName(request.originalFilename) ? cleanName(request.originalFilename) : cleanName(request.filename);
    const bool extractVideo = !request.isRecording && SupportedFormats::isExtractableVideo(baseName);
    const QString serverFilename
        = uploadServerFilename(baseName, request.originalFilename, request.filename, extractVideo);
    // transferSession takes the presence of a page count as the sign of a document and then skips
    // the duration probe. A stray count on a media file would therefore leave its length
    // unchecked.
    if (!isBook)
        request.pageCount.reset();

    QString source = request.filePath;
    std::optional<QString> extracted;
    if (extractVideo) {
        throwIfUploadCancelled(request.cancel, request.filePath);
        report(request, {});
        QCoro::Task<std::optional<QString>> extracting = extractAudio(request, request.filePath);
        extracted = co_await std::move(extracting);
        // Cancellation is tested before the missing result, because extractAudio also answers none
        // when the extractor threw. In the other order a cancelled upload would be reported as a
        // video without usable sound.
        if (isCancelled(request.cancel)) {
            if (extracted)
                m_folders.deleteFileBestEffort(*extracted);
            throwIfUploadCancelled(request.cancel, request.filePath);
        }
        if (!extracted)
            throw UploadValidationException(QStringLiteral(
                "동영상에서 소리를 추출하지 못했어요. 오디오 트랙이 있는 MP4·MOV 파일인지 확인해주세요."));
        source = *extracted;
    }

    UploadOutcome outcome;
    try {
        QCoro::Task<UploadOutcome> transferring = transferSession(request, source, serverFilename, userName);
        outcome = co_await std::move(transferring);
    } catch (...) {
        // The extracted file belongs to this call until an outcome takes it over, so a failed or
        // cancelled transfer deletes it before passing the exception on. The user's own file is
        // never touched.
        if (extracted)
            m_folders.deleteFileBestEffort(*extracted);
        throw;
    }
    if (extracted) {
        // The sound stays on disk only when the outcome can own it through localAudioPath. For a
        // duplicate, or a status of "failed" or "finalizing", the file is deleted and the path is
        // left as transferSession returned it.
        const bool keep = !outcome.duplicate && outcome.status != QStringLiteral("failed")
            && outcome.status != QStringLiteral("finalizing");
        if (keep)
            outcome.localAudioPath = *extracted;
        else
            m_folders.deleteFileBestEffort(*extracted);
    }
    co_return outcome;
}

// Answers the path of the extracted sound, or none for any failure of the extractor, whose
// exceptions are swallowed here. "started" is reported even when extraction is impossible, so it
// is followed by "completed" or "failed" on both routes.
QCoro::Task<std::optional<QString>> UploadService::extractAudio(const UploadFileRequest &request, QString videoPath)
{
    const auto event = [&request](const char *name) {
        if (request.onExtractionEvent)
            request.onExtractionEvent(QString::fromLatin1(name));
    };
    // Needs both an extractor and a job id, because the output name is derived from the job.
    const std::optional<QString> output
        = m_extract && request.mediaJobId ? m_folders.extractionPathFor(*request.mediaJobId) : std::nullopt;
    event("started");
    if (!output) {
        event("failed");
        co_return std::nullopt;
    }
    // The name is the job's and the job is this run's: a file there is what an earlier run left when it was cut
    // off, and the host writes only a new file.
    m_folders.deleteFileBestEffort(*output);
    std::optional<QString> answered;
    try {
        // The callback holds its own copies of the token and the listener, so it does not depend
        // on the request. Once the token is cancelled it stays silent, and late fractions no
        // longer reach the listener.
        const std::optional<async::CancelToken> cancel = request.cancel;
        const auto onProgress = request.onProgress;
        QCoro::Task<std::optional<QString>> extracting
            = m_extract->extractAudio(*output, videoPath, [cancel, onProgress](double fraction) {
                  if (onProgress && !isCancelled(cancel))
                      onProgress(UploadProgress { .extractionProgress = fraction });
              });
        answered = co_await std::move(extracting);
    } catch (...) {
        answered.reset();
    }
    // An answer counts only if it names the requested path and the file there has content.
    // Otherwise whatever was written is deleted below, so no partial file remains under the job's
    // name.
    if (answered && *answered == *output && QFileInfo(*output).size() > 0) {
        event("completed");
        co_return output;
    }
    m_folders.deleteFileBestEffort(*output);
    event("failed");
    co_return std::nullopt;
}

QCoro::Task<UploadOutcome> UploadService::transferSession(
    const UploadFileRequest &request, QString source, QString serverFilename, std::optional<QString> userName)
{
    // The size is that of the file actually sent, which for a video is the extracted sound. The
    // chunk count and every chunk span below are computed from it, so the file must not change
    // during the transfer.
    const qint64 size = QFileInfo(source).size();
    // This report carries no extractionProgress, so a listener sees that the extraction stage is
    // over.
    report(request, {});

    const std::optional<async::CancelToken> cancel = request.cancel;
    crypto::CancelCheck hashCancelCheck = [cancel, source] { throwIfUploadCancelled(cancel, source); };
    // Hashing is set going before the probe and awaited after it, so the two can overlap. The
    // check throws from inside the hashing, which lets a cancel interrupt a long file.
    async::Future<QString> hashing = async::toFuture(crypto::sha256HexOfFile(source, hashCancelCheck));
    std::optional<double> duration;
    if (!request.pageCount && m_probe) {
        QCoro::Task<std::optional<double>> probing = m_probe(source);
        duration = co_await std::move(probing);
    }
    const QString fileHash = co_await hashing;
    // Catches a cancel that came after the last check inside the hashing, before the server hears
    // of the file.
    throwIfUploadCancelled(cancel, source);

    // An unknown duration passes: without a probe, or when it finds nothing, there is no length to
    // judge. Recordings are exempt, though their duration is still sent with the intake.
    if (!request.isRecording && duration) {
        if (const std::optional<QString> refusal = mediaLengthRefusal(*duration))
            throw UploadValidationException(*refusal);
    }

    // The scope is captured before the intake, so a change of owner during the transfer makes
    // isCurrent false. With no active owner it is false from the start. Only the finalisation wait
    // consults it.
    const std::optional<UploadAccountScopeToken> scopeToken = m_scope.captureActive();
    const auto isCurrent = [this, scopeToken] { return scopeToken && m_scope.isCurrent(*scopeToken); };

    UploadIntake intake;
    intake.filename = serverFilename;
    intake.originalFilename = userName;
    intake.lectureTitle = request.title;
    intake.fileSize = size;
    intake.contentType = uploadContentType(serverFilename);
    intake.fileHash = fileHash;
    intake.force = request.forceReprocess;
    intake.forceReprocess = request.forceReprocess;
    intake.durationSeconds = duration;
    intake.isRecording = request.isRecording;
    intake.processingAttemptId = request.processingAttemptId;
    intake.processingOptions = request.processingOptions;
    intake.folderId = request.folderId;
    intake.pageCount = request.pageCount;
    QCoro::Task<UploadIntakeAnswer> intakeSending = m_api.initUpload(intake, cancel);
    const UploadIntakeAnswer answer = co_await std::move(intakeSending);
    reportAnswer(request, QStringLiteral("init"), answer.requestId, answer.uploadId.value_or(QString()));

    // A duplicate or an already committed transfer ends here, before any session checks, so such
    // an answer may lack an upload id and chunk count.
    if (answer.duplicate)
        co_return outcomeFromIntake(answer);
    if (isTransferCommittedResponse(answer.handoff)) {
        report(request, { .phase = UploadPhase::done, .fraction = 1.0 });
        co_return outcomeFromIntake(answer);
    }
    if (!supportsServerFinalization(answer))
        throw UploadAttemptFailure(ActionRequiredDecision { MediaJobActionRequiredReason::None,
            QStringLiteral("서버가 현재 앱의 업로드 방식을 지원하지 않아요. 잠시 후 다시 시도해 주세요.") });
    // The job's own attempt id wins over the server's. An empty one counts as missing here, and
    // the finalisation wait cannot poll without an id.
    const QString attemptId = request.processingAttemptId && !request.processingAttemptId->isEmpty()
        ? *request.processingAttemptId
        : answer.processingAttemptId.value_or(QString());
    if (attemptId.isEmpty())
        throw std::runtime_error(QStringLiteral("업로드 시도 번호가 없습니다.").toStdString());

    if (!answer.uploadId || !answer.totalChunks)
        throw FormatError(QStringLiteral("the intake answer lacks its upload id or chunk count"));
    const QString uploadId = *answer.uploadId;
    const qint64 generation = answer.sessionGeneration.value_or(0);
    // A chunk count other than the file's would send empty chunks past its end or stop before it.
    const qint64 total = *answer.totalChunks;
    if (total != uploadChunkCount(size))
        throw FormatError(QStringLiteral("the intake answer's chunk count does not fit the file"));
    if (request.onSessionInitialized) {
        QCoro::Task<void> told = request.onSessionInitialized(uploadId, generation);
        co_await std::move(told);
    }
    // The status and chunk requests carry the generation only for a caller that named an attempt;
    // the finalisation wait below gets the plain value, 0 when the server gave none.
    const std::optional<qint64> sentGeneration
        = request.processingAttemptId ? std::optional<qint64>(generation) : std::nullopt;

    // The chunks the server already holds.
    QSet<qint64> missing;
    // Keeps a status that was read apart from the fallback, where all chunks are merely assumed
    // missing.
    bool statusRead = false;
    {
        RetryOptions options;
        options.isCancelled = [cancel] { return isCancelled(cancel); };
        auto readStatus = [this, uploadId, sentGeneration, cancel]() -> QCoro::Task<UploadStatusAnswer> {
            return m_api.getUploadStatus(uploadId, sentGeneration, cancel);
        };
        // No answer is not an error here: the transfer goes on and sends the whole file again.
        // With 3 chunks the fallback set is 0, 1 and 2.
        QCoro::Task<std::optional<UploadStatusAnswer>> reading = retryWithJitteredDelay(readStatus, options);
        const std::optional<UploadStatusAnswer> status = co_await std::move(reading);
        if (status) {
            statusRead = true;
            reportAnswer(request, QStringLiteral("status"), status->requestId, uploadId);
            for (const qint64 index : status->missingChunks)
                missing.insert(index);
        } else {
            for (qint64 i = 0; i < total; ++i)
                missing.insert(i);
        }
    }
    // Reported only from a real status answer. An empty set means the server holds everything, and
    // the loop below then sends nothing.
    if (statusRead && !missing.isEmpty())
        report(request, { .presentationMissingChunks = true });

    {
        // Each chunk is read and hashed while the one before it is on the wire.
        UploadChunkReader reader(source);
        // Answers total when nothing more is missing, which stops the read-ahead. With 5 chunks
        // and 1 and 4 missing, nextMissing(1) is 4 and nextMissing(4) is 5.
        const auto nextMissing = [&missing, total](qint64 after) {
            for (qint64 i = after + 1; i < total; ++i) {
                if (missing.contains(i))
                    return i;
            }
            return total;
        };
        // A cancel merely ends the loop; the check after this block turns it into the exception.
        // Without that check a half-sent file would go on to the finalisation wait.
        for (qint64 i = 0; i < total && !isCancelled(cancel); ++i) {
            // The state once chunk i is done: with 4 chunks and i = 1, the fraction is 0.5 and
            // uploadedChunks is 2. Chunks the server already holds report it too, so a resumed
            // upload does not start its display at zero.
            const UploadProgress sent { .phase = UploadPhase::uploading,
                .fraction = double(i + 1) / double(total),
                .uploadedChunks = i + 1,
                .totalChunks = total };
            if (!missing.contains(i)) {
                report(request, sent);
                continue;
            }
            QCoro::Task<UploadChunkBytes> reading = reader.take(uploadChunkSpan(size, i));
            const UploadChunkBytes chunk = co_await std::move(reading);
            // Asked for only after take has handed over the current chunk, and aimed at the next
            // missing one, so chunks the server holds are not read from disk.
            if (const qint64 next = nextMissing(i); next < total)
                reader.readAhead(uploadChunkSpan(size, next));
            const auto onProgress = request.onProgress;
            // The sender may call this several times for one chunk. It borrows the chunk's bytes
            // by reference, which holds because the sending is awaited before this pass of the
            // loop ends.
            auto send
                = [this, cancel, i, &chunk, onProgress, total, sentGeneration, uploadId, transport = m_chunkTransport] {
                      return m_api.uploadChunk(
                          cancel, i, chunk.sha256, chunk.bytes,
                          [onProgress, i, total](qint64 bytesSent, qint64 bytesAll) {
                              // A total of zero bytes is skipped to avoid dividing by zero. With 4
                              // chunks, i = 1 and half the body sent, the fraction is (1 + 0.5) /
                              // 4 = 0.375, while uploadedChunks stays at 1 until the chunk is
                              // acknowledged.
                              if (onProgress && bytesAll > 0)
                                  onProgress({ .phase = UploadPhase::uploading,
                                      .fraction = (double(i) + double(bytesSent) / double(bytesAll)) / double(total),
                                      .uploadedChunks = i,
                                      .totalChunks = total });
                          },
                          sentGeneration, uploadId, transport);
                  };
            QCoro::Task<UploadAcknowledgement> sending = sendChunkWithRetry(cancel, i, send, uploadId);
            const UploadAcknowledgement taken = co_await std::move(sending);
            reportAnswer(request, QStringLiteral("chunk"), taken.requestId, uploadId);
            report(request, sent);
        }
    }
    throwIfUploadCancelled(cancel, uploadAttemptsPath);

    report(
        request, { .phase = UploadPhase::completing, .fraction = 1.0, .uploadedChunks = total, .totalChunks = total });
    // Each call makes a fresh read of the attempt, so the wait can poll as often as it needs. The
    // captured copies keep the reads independent of the request.
    auto fetchAttempt = [this, attemptId, cancel, onServerResponse = request.onServerResponse, uploadId] {
        return readAttempt(m_api, attemptId, cancel, onServerResponse, uploadId);
    };
    QCoro::Task<UploadOutcome> waiting
        = waitForUploadFinalization(cancel, isCurrent, request.isRecording, fetchAttempt, generation, uploadId);
    const UploadOutcome result = co_await std::move(waiting);
    // Done is announced only for a committed result; any other result returns without it, leaving
    // "completing" as the last phase reported here.
    if (result.committed)
        report(request, { .phase = UploadPhase::done, .fraction = 1.0, .uploadedChunks = total, .totalChunks = total });
    co_return result;
}

// KeepAlive suits a service that holds references to its collaborators and is shared by the whole
// app. Like the other upload providers, it has to be installed before it is read.
const state::ServiceProvider<UploadService> uploadServiceProvider { QStringLiteral("uploadService"),
    state::Lifetime::KeepAlive, requireInstalled<UploadService>("the upload transfer") };

} // namespace tavoni
