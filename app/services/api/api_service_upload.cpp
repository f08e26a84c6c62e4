/*
 * Sends the calls of a chunked upload, from opening it to cancelling an attempt or resuming its
 * finalization. Each method builds a request, draws a new request id and hands both to sendUpload,
 * which returns the reply as a map with an id added; the answer type's fromReply then reads that
 * map. Ids that become path segments pass uploadSegment first, so a bad one throws before anything
 * is sent. Only initUpload may send twice, the second time without the folder.
 */
#include "app/core/format_error.h"
#include "app/core/json_body.h"
#include "app/services/api/api_request.h"
#include "app/services/api/api_service.h"
#include "app/services/api/request_extras.h"
#include "app/services/session/refresh_guard.h"
#include "platform/http/transport.h"
#include "platform/ids/ids.h"

#include <chrono>
#include <utility>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

const QString requestIdHeader = QStringLiteral("X-Request-ID");

// A chunk of 5 MiB over a slow link may pause long between pieces and take many minutes in all.
constexpr time::Micros chunkSendTimeout = 300s;
// 5 MiB within 900 s needs about 5.7 KiB/s on average; a slower chunk runs into this deadline even
// if it never pauses.
constexpr time::Micros chunkDeadline = 15min;

/// `id` as a path segment. Server-given ids name sessions and attempts only; one that could reach another path
/// (a "/" or "..", also once decoded by a proxy) is a broken answer, not something to send.
QString uploadSegment(const QString &id, const char *what)
{
    // The ".." test looks anywhere in the id, so "a..b" is refused along with "..". The error
    // names the field through `what` and leaves the id itself out.
    if (id.isEmpty() || id.contains(u'/') || id.contains(QStringLiteral("..")))
        throw FormatError(QStringLiteral("업로드 경로에 쓸 수 없는 값이에요: ") + QLatin1String(what));
    return id;
}

void setGenerationQuery(http::Request &request, const std::optional<qint64> &sessionGeneration)
{
    // setQuery replaces the whole query, so anything added to it earlier would be lost.
    if (sessionGeneration)
        request.url.setQuery(QStringLiteral("session_generation=%1").arg(*sessionGeneration));
}

void skipRetryUnless(http::Request &request, bool retry)
{
    if (!retry)
        request.extras.insert(QLatin1String(extras::skipRetry), true);
}

// `withFolder` may be true only when `folderId` is set, as it is dereferenced here. Unset optional
// fields are left out of the body, not sent as null, and "force", "is_recording" and
// "background_upload" appear only when true.
JsonBody intakeBody(const UploadIntake &intake, bool withFolder)
{
    JsonBody body;
    body.insert(QStringLiteral("filename"), intake.filename);
    if (intake.originalFilename)
        body.insert(QStringLiteral("original_filename"), *intake.originalFilename);
    if (intake.lectureTitle)
        body.insert(QStringLiteral("lecture_title"), *intake.lectureTitle);
    body.insert(QStringLiteral("file_size"), intake.fileSize);
    body.insert(QStringLiteral("content_type"), intake.contentType);
    body.insert(QStringLiteral("file_hash"), intake.fileHash);
    if (intake.force)
        body.insert(QStringLiteral("force"), true);
    if (intake.forceReprocess)
        body.insert(QStringLiteral("force_reprocess"), *intake.forceReprocess);
    if (intake.durationSeconds)
        body.insert(QStringLiteral("file_duration_seconds"), JsonBody(QJsonValue(*intake.durationSeconds)));
    if (intake.isRecording)
        body.insert(QStringLiteral("is_recording"), true);
    if (intake.processingAttemptId)
        body.insert(QStringLiteral("processing_attempt_id"), *intake.processingAttemptId);
    if (intake.processingOptions)
        body.insert(QStringLiteral("processing_options"), QVariant(*intake.processingOptions));
    if (intake.backgroundUpload)
        body.insert(QStringLiteral("background_upload"), true);
    // Decided by the caller's flag and not by `folderId`, so a second try can drop the folder from
    // the same intake.
    if (withFolder)
        body.insert(QStringLiteral("folder_id"), *intake.folderId);
    if (intake.pageCount)
        body.insert(QStringLiteral("page_count"), *intake.pageCount);
    return body;
}

// Builds a whole new request for each try, since sendUpload consumes the one it gets.
http::Request intakeRequest(const UploadIntake &intake, bool withFolder, std::optional<async::CancelToken> cancel)
{
    http::Request request = api::request("POST", { "upload", "init" });
    api::setBody(request, intakeBody(intake, withFolder));
    request.cancelToken = std::move(cancel);
    return request;
}

} // namespace

// `site` is read after the await, so its text must outlive the request; the callers pass literals.
// The other parameters are taken by value and live in the coroutine.
QCoro::Task<QVariantMap> ApiService::sendUpload(http::Request request, QString requestId, const char *site)
{
    request.headers.set(requestIdHeader, requestId);
    const http::Response response = co_await m_client.send(std::move(request));
    QVariantMap answer = api::requireMap(response.body, QLatin1String(site));
    // The server's id wins when it sends one: "a1" sent and "b2" answered gives "b2", while a
    // reply without the header gives "a1". A "_request_id" in the body itself is overwritten.
    answer.insert(QStringLiteral("_request_id"), response.headers.value(requestIdHeader).value_or(requestId));
    co_return answer;
}

QCoro::Task<UploadIntakeAnswer> ApiService::initUpload(UploadIntake intake, std::optional<async::CancelToken> cancel)
{
    // An empty folder id counts as none, so it takes the single try below and never reaches the
    // folder rule.
    const bool withFolder = intake.folderId && !intake.folderId->isEmpty();
    if (!withFolder) {
        http::Request request = intakeRequest(intake, false, cancel);
        const QString requestId = ids::newHexId12();
        co_return UploadIntakeAnswer::fromReply(co_await sendUpload(std::move(request), requestId, "upload/init"));
    }

    // Success returns from inside the try, so the code after the catch runs only when the folder
    // is gone. The second try has to wait until there, as a catch block cannot await.
    try {
        http::Request request = intakeRequest(intake, true, cancel);
        const QString requestId = ids::newHexId12();
        co_return UploadIntakeAnswer::fromReply(co_await sendUpload(std::move(request), requestId, "upload/init"));
    } catch (const http::RequestFailure &failure) {
        // Without a rule, or for any other failure, the error goes to the caller and nothing is
        // sent again.
        if (!m_folderRule || !m_folderRule->isFolderGone(failure))
            throw;
    }

    // The folder was deleted meanwhile: the lecture goes to the default box, under a request of its own.
    const std::shared_ptr<UploadFolderRule> rule = m_folderRule;
    http::Request request = intakeRequest(intake, false, cancel);
    const QString requestId = ids::newHexId12();
    UploadIntakeAnswer answer
        = UploadIntakeAnswer::fromReply(co_await sendUpload(std::move(request), requestId, "upload/init"));
    // The rule hears of the lost folder only once the second try has answered and `madeOurLecture`
    // accepts the answer. `rule` is a copy of the shared pointer, so the object stays alive over
    // the await.
    if (rule->madeOurLecture(answer))
        rule->folderWasGone(RefreshGuard::currentAccountId());
    co_return answer;
}

// The index is the last path segment: chunk 3 of upload "s1" in generation 2 is a PUT to a path
// ending in upload/s1/3 with the query session_generation=2. `chunkSha256` is sent as the caller
// gives it.
QCoro::Task<UploadAcknowledgement> ApiService::uploadChunk(std::optional<async::CancelToken> cancel, qint64 chunkIndex,
    QString chunkSha256, QByteArray bytes, std::function<void(qint64, qint64)> progress,
    std::optional<qint64> sessionGeneration, QString uploadId, std::shared_ptr<http::Transport> transport)
{
    http::Request request
        = api::request("PUT", { "upload", uploadSegment(uploadId, "upload_id"), QString::number(chunkIndex) });
    setGenerationQuery(request, sessionGeneration);
    request.headers.add(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    // Taken before `bytes` is moved into the body below; afterwards its size could no longer be
    // relied on.
    request.headers.add(QStringLiteral("content-length"), QString::number(bytes.size()));
    request.headers.add(QStringLiteral("X-Chunk-SHA256"), chunkSha256);
    request.body = std::move(bytes);
    request.options.sendTimeout = chunkSendTimeout;
    request.options.deadline = chunkDeadline;
    request.options.uploadProgress = std::move(progress);
    request.cancelToken = std::move(cancel);
    request.transport = std::move(transport);
    const QString requestId = ids::newHexId12();
    co_return UploadAcknowledgement::fromReply(
        co_await sendUpload(std::move(request), requestId, "upload/{id}/{index}"));
}

QCoro::Task<UploadStatusAnswer> ApiService::getUploadStatus(
    QString uploadId, std::optional<qint64> sessionGeneration, std::optional<async::CancelToken> cancel, bool retry)
{
    http::Request request = api::request("GET", { "upload", uploadSegment(uploadId, "upload_id"), "status" });
    setGenerationQuery(request, sessionGeneration);
    skipRetryUnless(request, retry);
    request.cancelToken = std::move(cancel);
    const QString requestId = ids::newHexId12();
    co_return UploadStatusAnswer::fromReply(co_await sendUpload(std::move(request), requestId, "upload/{id}/status"));
}

QCoro::Task<UploadAttemptAnswer> ApiService::getUploadAttempt(
    QString attemptId, std::optional<async::CancelToken> cancel, bool retry)
{
    http::Request request
        = api::request("GET", { "upload", "attempts", uploadSegment(attemptId, "processing_attempt_id") });
    skipRetryUnless(request, retry);
    request.cancelToken = std::move(cancel);
    const QString requestId = ids::newHexId12();
    co_return UploadAttemptAnswer::fromReply(
        co_await sendUpload(std::move(request), requestId, "upload/attempts/{id}"));
}

QCoro::Task<UploadAcknowledgement> ApiService::cancelUploadAttempt(
    QString attemptId, qint64 sessionGeneration, QString uploadId)
{
    http::Request request
        = api::request("POST", { "upload", "attempts", uploadSegment(attemptId, "processing_attempt_id"), "cancel" });
    // Only the attempt id is part of the path. The upload id travels as a JSON value, so it needs
    // no segment check.
    api::setBody(request,
        JsonBody::object(
            { { QStringLiteral("upload_id"), uploadId }, { QStringLiteral("session_generation"), sessionGeneration },
                { QStringLiteral("intent"), QStringLiteral("delete") } }));
    const QString requestId = ids::newHexId12();
    co_return UploadAcknowledgement::fromReply(
        co_await sendUpload(std::move(request), requestId, "upload/attempts/{id}/cancel"));
}

QCoro::Task<UploadResumeAnswer> ApiService::resumeUploadFinalization(
    qint64 blockRevision, QString attemptId, qint64 sessionGeneration, QString uploadId)
{
    // Made before the body here, since the same id goes into "request_id" and, through sendUpload,
    // into the header.
    const QString requestId = ids::newHexId12();
    http::Request request = api::request(
        "POST", { "upload", "attempts", uploadSegment(attemptId, "processing_attempt_id"), "resume-finalization" });
    api::setBody(request,
        JsonBody::object(
            { { QStringLiteral("upload_id"), uploadId }, { QStringLiteral("session_generation"), sessionGeneration },
                { QStringLiteral("block_revision"), blockRevision }, { QStringLiteral("request_id"), requestId } }));
    co_return UploadResumeAnswer::fromReply(
        co_await sendUpload(std::move(request), requestId, "upload/attempts/{id}/resume-finalization"));
}

} // namespace tavoni
