#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavoni {

// The answers of the upload endpoints, read once where they arrive. Every reader takes the answer object with the
// request id the client added under "_request_id"; a value of the wrong type counts as absent.

/// What an answer says of the task the upload became: the part the committed test reads.
struct UploadHandoff
{
    /// "transfer_committed": none when the answer lacks the key, else whether it is exactly true.
    std::optional<bool> transferCommitted;
    /// "task_id" when it is text.
    std::optional<QString> taskId;
    /// The task's status when it is text. The intake answer gives "status" when it has that key (a null or a
    /// number there is none, not a reason to look further), else "task_status"; the attempt answer gives
    /// "task_status".
    std::optional<QString> taskStatus;

    friend bool operator==(const UploadHandoff &, const UploadHandoff &) = default;
};

/// The answer to opening an upload session.
struct UploadIntakeAnswer
{
    /// The answer's "X-Request-ID", else the id the request went out with.
    QString requestId;
    /// "duplicate" is exactly true: the server holds the same file as a lecture already, and opened nothing.
    bool duplicate = false;
    std::optional<QString> message;
    std::optional<QString> existingTaskId;
    UploadHandoff handoff;
    /// "status" when it is text.
    std::optional<QString> status;
    std::optional<QString> uploadId;
    /// "session_generation" and "total_chunks" when each is a whole number.
    std::optional<qint64> sessionGeneration;
    std::optional<qint64> totalChunks;
    std::optional<QString> processingAttemptId;
    /// "server_finalize_uploads" is exactly true.
    bool serverFinalizeUploads = false;
    /// "upload_status_contract_version" when it is a finite number.
    std::optional<double> statusContractVersion;

    static UploadIntakeAnswer fromReply(const QVariantMap &reply);

    friend bool operator==(const UploadIntakeAnswer &, const UploadIntakeAnswer &) = default;
};

/// An answer read for nothing but its request id: a chunk taken, an attempt cancelled.
struct UploadAcknowledgement
{
    QString requestId;

    static UploadAcknowledgement fromReply(const QVariantMap &reply);

    friend bool operator==(const UploadAcknowledgement &, const UploadAcknowledgement &) = default;
};

/// The chunks the server lacks of a session.
struct UploadStatusAnswer
{
    QString requestId;
    /// The whole numbers of "missing_chunks"; empty when the answer has no such list.
    QList<qint64> missingChunks;

    static UploadStatusAnswer fromReply(const QVariantMap &reply);

    friend bool operator==(const UploadStatusAnswer &, const UploadStatusAnswer &) = default;
};

/// Where a processing attempt stands, as the server words it.
struct UploadAttemptAnswer
{
    QString requestId;
    /// "task_id" and "task_status".
    UploadHandoff handoff;
    std::optional<QString> finalizationPhase;
    std::optional<QString> attemptStatus;
    std::optional<QString> activeUploadId;
    /// "session_generation" and "block_revision" when each is a finite number, truncated.
    std::optional<qint64> sessionGeneration;
    std::optional<qint64> blockRevision;
    /// The "failure" object as the server sent it: it is read like the error body of a refused request, which
    /// its own readers take whole.
    std::optional<QVariantMap> failure;
    std::optional<QString> failureCode;
    std::optional<QString> failureMessage;
    /// "can_resume" is exactly true.
    bool canResume = false;
    /// The server's hint for the next read, in seconds, when it is a finite number.
    std::optional<double> nextPollSeconds;

    static UploadAttemptAnswer fromReply(const QVariantMap &reply);

    friend bool operator==(const UploadAttemptAnswer &, const UploadAttemptAnswer &) = default;
};

/// The answer to resuming a stalled finalisation.
struct UploadResumeAnswer
{
    QString requestId;
    /// "accepted" is exactly true.
    bool accepted = false;

    static UploadResumeAnswer fromReply(const QVariantMap &reply);

    friend bool operator==(const UploadResumeAnswer &, const UploadResumeAnswer &) = default;
};

} // namespace tavoni
