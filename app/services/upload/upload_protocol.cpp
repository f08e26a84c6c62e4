/*
 * Turns the server's upload answers into verdicts and outcomes and divides files into chunks,
 * using only the values passed in. Intake answers become outcomes directly; attempt answers are
 * first read as a verdict and, once committed, as an outcome. Both outcomes share one committed
 * test.
 */
#include "app/services/upload/upload_protocol.h"

#include "app/core/json_value.h"

#include <QSet>

namespace tavoni {

namespace {

// "failed" and "canceled" count as well, since a task must exist to have them; "finalizing" does
// not.
bool isHandedOffStatus(const QString &status)
{
    static const QSet<QString> handedOff { QStringLiteral("queued"), QStringLiteral("assigned"),
        QStringLiteral("processing"), QStringLiteral("completed"), QStringLiteral("failed"), QStringLiteral("canceled"),
        QStringLiteral("archived") };
    return handedOff.contains(status);
}

// The finalisation phase outranks the attempt status: phase "retry_wait" with status "failed" is
// still finalizing. A phase not listed here leaves the decision to the status.
AttemptVerdictKind kindOf(const UploadAttemptAnswer &answer)
{
    using Kind = AttemptVerdictKind;
    if (answer.handoff.transferCommitted == true)
        return Kind::committed;
    const QString phase = answer.finalizationPhase.value_or(QString());
    if (phase == u"action_required")
        return Kind::actionRequired;
    if (phase == u"pending" || phase == u"running" || phase == u"retry_wait")
        return Kind::finalizing;
    if (phase == u"failed")
        return Kind::ended;
    const QString status = answer.attemptStatus.value_or(QString());
    if (status == u"finalizing" || status == u"queued")
        return Kind::finalizing;
    if (status == u"session_provisioning" || status == u"session_ready" || status == u"uploading") {
        // Resuming needs both the session id and its generation; with either missing the verdict
        // is unknown.
        const bool open = !answer.activeUploadId.value_or(QString()).isEmpty() && answer.sessionGeneration;
        return open ? Kind::resumable : Kind::unknown;
    }
    if (status == u"failed" || status == u"canceled")
        return Kind::ended;
    return Kind::unknown;
}

} // namespace

qint64 uploadChunkCount(qint64 fileSize)
{
    // Rounds up: 5,242,880 bytes make one chunk, one byte more makes two.
    return fileSize <= 0 ? 0 : (fileSize + uploadChunkBytes - 1) / uploadChunkBytes;
}

UploadChunkSpan uploadChunkSpan(qint64 fileSize, qint64 index)
{
    const qint64 offset = index * uploadChunkBytes;
    // For 12,000,000 bytes, chunk 2 starts at 10,485,760 and holds 1,514,240; chunk 3 is empty at
    // offset 12,000,000. A negative index gives an empty span at 0.
    if (index < 0 || offset >= fileSize)
        return { qMax<qint64>(0, qMin(offset, fileSize)), 0 };
    return { offset, qMin(uploadChunkBytes, fileSize - offset) };
}

bool isTransferCommittedResponse(const UploadHandoff &handoff)
{
    // An explicit false also decides, even beside a task id with a handed-off status.
    if (handoff.transferCommitted)
        return *handoff.transferCommitted;
    return !handoff.taskId.value_or(QString()).isEmpty() && handoff.taskStatus
        && isHandedOffStatus(*handoff.taskStatus);
}

bool intakeReturnedOurLecture(const UploadIntakeAnswer &answer)
{
    return !answer.duplicate;
}

bool supportsServerFinalization(const UploadIntakeAnswer &answer)
{
    // A missing contract version counts as no support.
    return answer.serverFinalizeUploads && answer.statusContractVersion && *answer.statusContractVersion >= 1;
}

bool isFolderGoneRejection(const http::RequestFailure &failure)
{
    if (failure.status() != 404)
        return false;
    // The status alone is not enough; the body must name the folder, and a body that is no object
    // gives an empty map.
    return jsonTextAt(failure.body().toMap(), QStringLiteral("error")) == QStringLiteral("FOLDER_NOT_FOUND");
}

// `failed` is worked out apart from the kind: a cancelled attempt is ended but not failed.
AttemptVerdict readAttemptVerdict(const UploadAttemptAnswer &answer)
{
    return { .kind = kindOf(answer),
        .taskId = answer.handoff.taskId,
        .taskStatus = answer.handoff.taskStatus,
        .activeUploadId = answer.activeUploadId,
        .sessionGeneration = answer.sessionGeneration,
        .failure = answer.failure,
        .canResume = answer.canResume,
        .blockRevision = answer.blockRevision,
        .nextPollSeconds = answer.nextPollSeconds,
        .failed
        = answer.finalizationPhase == QStringLiteral("failed") || answer.attemptStatus == QStringLiteral("failed") };
}

UploadOutcome outcomeFromIntake(const UploadIntakeAnswer &answer)
{
    return { .duplicate = answer.duplicate,
        .message = answer.message,
        .existingTaskId = answer.existingTaskId,
        .taskId = answer.handoff.taskId,
        .status = answer.status,
        .committed = isTransferCommittedResponse(answer.handoff),
        .uploadId = answer.uploadId,
        .sessionGeneration = answer.sessionGeneration };
}

UploadOutcome committedResponseFromAttempt(
    const UploadAttemptAnswer &attempt, const QString &uploadId, qint64 sessionGeneration)
{
    // The session comes from the caller, not from the answer's active upload.
    return { .taskId = attempt.handoff.taskId,
        .status = attempt.handoff.taskStatus,
        .committed = isTransferCommittedResponse(attempt.handoff),
        .uploadId = uploadId,
        .sessionGeneration = sessionGeneration };
}

} // namespace tavoni
