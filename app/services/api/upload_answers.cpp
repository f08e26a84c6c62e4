/*
 * Maps the reply objects of the upload endpoints onto typed answers. Each fromReply starts from a
 * default answer and fills it field by field through the same small readers, keeping no state
 * between calls. None of them demands a field or raises an error of its own: what is missing or
 * unfit stays none, false or empty, and the caller has to judge whether the answer is enough to go
 * on with.
 */
#include "app/services/api/upload_answers.h"

#include "app/core/json_value.h"

#include <cmath>

namespace tavoni {

namespace {

std::optional<double> numberOf(const QVariantMap &reply, const QString &key)
{
    const QVariant value = reply.value(key);
    // Infinity and NaN are dropped here, which truncatedOf relies on, as neither can be converted
    // to an integer.
    if (!isJsonNumber(value) || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

std::optional<qint64> truncatedOf(const QVariantMap &reply, const QString &key)
{
    const std::optional<double> number = numberOf(reply, key);
    if (!number)
        return std::nullopt;
    // Rounds toward zero: 7.9 gives 7 and -7.9 gives -7.
    return qint64(std::trunc(*number));
}

// A missing id becomes an empty text, so the field can be used without a check for none.
QString requestIdOf(const QVariantMap &reply)
{
    return jsonTextAt(reply, QStringLiteral("_request_id")).value_or(QString());
}

// Three outcomes: no key gives none, true gives true, and anything else under the key, null
// included, gives false.
std::optional<bool> committedFlagOf(const QVariantMap &reply)
{
    // The key alone decides the committed test, so a flag of the wrong type is a refusal, not an absence.
    if (!reply.contains(QStringLiteral("transfer_committed")))
        return std::nullopt;
    return jsonIsTrueAt(reply, QStringLiteral("transfer_committed"));
}

} // namespace

UploadIntakeAnswer UploadIntakeAnswer::fromReply(const QVariantMap &reply)
{
    UploadIntakeAnswer answer;
    answer.requestId = requestIdOf(reply);
    answer.duplicate = jsonIsTrueAt(reply, QStringLiteral("duplicate"));
    answer.message = jsonTextAt(reply, QStringLiteral("message"));
    answer.existingTaskId = jsonTextAt(reply, QStringLiteral("existing_task_id"));
    answer.status = jsonTextAt(reply, QStringLiteral("status"));
    // Reuses `answer.status`, so that field has to be read before this. With "status": null and
    // "task_status": "done" the task status is none, because the key's presence alone stops the
    // fallback.
    answer.handoff = { .transferCommitted = committedFlagOf(reply),
        .taskId = jsonTextAt(reply, QStringLiteral("task_id")),
        .taskStatus
        = reply.contains(QStringLiteral("status")) ? answer.status : jsonTextAt(reply, QStringLiteral("task_status")) };
    answer.uploadId = jsonTextAt(reply, QStringLiteral("upload_id"));
    // Stricter than the attempt answer's field of the same name: 2.5 gives none here, but 2 there.
    answer.sessionGeneration = jsonIntegral(reply.value(QStringLiteral("session_generation")));
    answer.totalChunks = jsonIntegral(reply.value(QStringLiteral("total_chunks")));
    answer.processingAttemptId = jsonTextAt(reply, QStringLiteral("processing_attempt_id"));
    answer.serverFinalizeUploads = jsonIsTrueAt(reply, QStringLiteral("server_finalize_uploads"));
    answer.statusContractVersion = numberOf(reply, QStringLiteral("upload_status_contract_version"));
    return answer;
}

UploadAcknowledgement UploadAcknowledgement::fromReply(const QVariantMap &reply)
{
    return { requestIdOf(reply) };
}

UploadStatusAnswer UploadStatusAnswer::fromReply(const QVariantMap &reply)
{
    UploadStatusAnswer answer;
    answer.requestId = requestIdOf(reply);
    const QVariant missing = reply.value(QStringLiteral("missing_chunks"));
    // The request id is already set, so this early return still carries it.
    if (missing.typeId() != QMetaType::QVariantList)
        return answer;
    for (const QVariant &index : missing.toList()) {
        // Unfit elements are skipped one by one: [0, 1.5, 2] gives 0 and 2.
        if (const std::optional<qint64> chunk = jsonIntegral(index))
            answer.missingChunks.append(*chunk);
    }
    return answer;
}

UploadAttemptAnswer UploadAttemptAnswer::fromReply(const QVariantMap &reply)
{
    UploadAttemptAnswer answer;
    answer.requestId = requestIdOf(reply);
    answer.handoff = { .transferCommitted = committedFlagOf(reply),
        .taskId = jsonTextAt(reply, QStringLiteral("task_id")),
        .taskStatus = jsonTextAt(reply, QStringLiteral("task_status")) };
    answer.finalizationPhase = jsonTextAt(reply, QStringLiteral("finalization_phase"));
    answer.attemptStatus = jsonTextAt(reply, QStringLiteral("attempt_status"));
    answer.activeUploadId = jsonTextAt(reply, QStringLiteral("active_upload_id"));
    answer.sessionGeneration = truncatedOf(reply, QStringLiteral("session_generation"));
    answer.blockRevision = truncatedOf(reply, QStringLiteral("block_revision"));
    const QVariant failure = reply.value(QStringLiteral("failure"));
    // An empty "failure" object is kept as present, while a text or null leaves the field none.
    if (failure.typeId() == QMetaType::QVariantMap)
        answer.failure = failure.toMap();
    answer.failureCode = jsonTextAt(reply, QStringLiteral("failure_code"));
    answer.failureMessage = jsonTextAt(reply, QStringLiteral("failure_message"));
    answer.canResume = jsonIsTrueAt(reply, QStringLiteral("can_resume"));
    answer.nextPollSeconds = numberOf(reply, QStringLiteral("next_poll_seconds"));
    return answer;
}

UploadResumeAnswer UploadResumeAnswer::fromReply(const QVariantMap &reply)
{
    return { .requestId = requestIdOf(reply), .accepted = jsonIsTrueAt(reply, QStringLiteral("accepted")) };
}

} // namespace tavoni
