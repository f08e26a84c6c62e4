#pragma once

#include "app/services/api/upload_answers.h"
#include "app/services/upload/upload_outcome.h"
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
/// attempt answer that ended a finalisation wait. A "transfer_committed" key decides alone; without it, a non-empty
/// task id with a status the task has past the upload.
bool isTransferCommittedResponse(const UploadHandoff &handoff);

/// True when an intake answer made a new lecture of this upload: anything but a duplicate of a lecture already
/// there.
bool intakeReturnedOurLecture(const UploadIntakeAnswer &answer);

/// True when the server finalises the uploads of this intake answer by itself.
bool supportsServerFinalization(const UploadIntakeAnswer &answer);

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

/// One reading of a processing attempt answer. The fields are taken whatever the kind.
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

AttemptVerdict readAttemptVerdict(const UploadAttemptAnswer &answer);

/// The outcome of an upload that opened no session: a duplicate, or a transfer the server committed at once.
UploadOutcome outcomeFromIntake(const UploadIntakeAnswer &answer);

/// The attempt answer as the outcome of an upload the server finalised: its task and "task_status", and the session
/// that was being finalised.
UploadOutcome committedResponseFromAttempt(
    const UploadAttemptAnswer &attempt, const QString &uploadId, qint64 sessionGeneration);

} // namespace tavoni
