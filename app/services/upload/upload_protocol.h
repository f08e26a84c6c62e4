#pragma once

#include "platform/http/request_failure.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavoni {

/// Every chunk of an upload but the last holds this many bytes (5 MiB); the last holds the rest.
inline constexpr qint64 uploadChunkBytes = 5'242'880;

/// Where one chunk lies in the file.
struct UploadChunkSpan
{
    qint64 offset = 0;
    qint64 length = 0;

    friend bool operator==(const UploadChunkSpan &, const UploadChunkSpan &) = default;
};

/// Chunks of a file of `fileSize` bytes; 0 for an empty file.
qint64 uploadChunkCount(qint64 fileSize);
/// The bytes chunk `index` covers; empty past the end of the file.
UploadChunkSpan uploadChunkSpan(qint64 fileSize, qint64 index);

/// True when the server holds the whole file and made its task: an intake answer that committed at once, or the
/// result of a finalisation wait. A "transfer_committed" key decides alone; without it, a task id with a status
/// the task has past the upload.
bool isTransferCommittedResponse(const QVariantMap &answer);

/// True when an intake answer made a new lecture of this upload: anything but a duplicate of a lecture already
/// there.
bool intakeReturnedOurLecture(const QVariantMap &answer);

/// True when the server finalises the uploads of this intake answer by itself.
bool supportsServerFinalization(const QVariantMap &answer);

/// True when a request was refused because the folder it names no longer exists.
bool isFolderGoneRejection(const http::RequestFailure &failure);

/// Where a processing attempt stands.
enum class AttemptVerdictKind {
    committed, // the server has the whole file and made the task
    actionRequired, // the finalisation stopped and waits for the user
    finalizing, // the server is still assembling or queueing
    resumable, // the upload session is open and takes chunks
    ended, // the attempt failed or was cancelled
    unknown,
};

/// One reading of a processing attempt answer. The fields are read whatever the kind; a value of the wrong type
/// counts as absent.
struct AttemptVerdict
{
    AttemptVerdictKind kind = AttemptVerdictKind::unknown;
    std::optional<QString> taskId;
    std::optional<QString> taskStatus;
    std::optional<QString> activeUploadId;
    /// Truncated to an integer.
    std::optional<qint64> sessionGeneration;
    std::optional<QVariantMap> failure;
    bool canResume = false;
    std::optional<qint64> blockRevision;
    /// The server's hint for the next read, in seconds.
    std::optional<double> nextPollSeconds;
    /// The finalisation or the attempt says it failed.
    bool failed = false;
};

AttemptVerdict readAttemptVerdict(const QVariantMap &answer);

/// The attempt answer as the result of an upload the server finalised: "status" from its "task_status" (left out
/// without one), and the session that was being finalised.
QVariantMap committedResponseFromAttempt(const QVariantMap &attempt, const QString &uploadId, qint64 sessionGeneration);

} // namespace tavoni
