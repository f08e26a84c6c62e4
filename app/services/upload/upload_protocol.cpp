#include "app/services/upload/upload_protocol.h"

#include "app/core/json_value.h"

#include <QSet>

#include <cmath>

namespace tavoni {

namespace {

std::optional<QString> textOf(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

bool isTrue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<double> numberOf(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!isJsonNumber(value) || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

std::optional<qint64> truncatedOf(const QVariantMap &map, const QString &key)
{
    const std::optional<double> number = numberOf(map, key);
    if (!number)
        return std::nullopt;
    return qint64(std::trunc(*number));
}

bool isHandedOffStatus(const QString &status)
{
    static const QSet<QString> handedOff { QStringLiteral("queued"), QStringLiteral("assigned"),
        QStringLiteral("processing"), QStringLiteral("completed"), QStringLiteral("failed"), QStringLiteral("canceled"),
        QStringLiteral("archived") };
    return handedOff.contains(status);
}

AttemptVerdictKind kindOf(const QVariantMap &answer)
{
    using Kind = AttemptVerdictKind;
    if (isTrue(answer, QStringLiteral("transfer_committed")))
        return Kind::committed;
    const QString phase = textOf(answer, QStringLiteral("finalization_phase")).value_or(QString());
    if (phase == u"action_required")
        return Kind::actionRequired;
    if (phase == u"pending" || phase == u"running" || phase == u"retry_wait")
        return Kind::finalizing;
    if (phase == u"failed")
        return Kind::ended;
    const QString status = textOf(answer, QStringLiteral("attempt_status")).value_or(QString());
    if (status == u"finalizing" || status == u"queued")
        return Kind::finalizing;
    if (status == u"session_provisioning" || status == u"session_ready" || status == u"uploading") {
        const bool open = !textOf(answer, QStringLiteral("active_upload_id")).value_or(QString()).isEmpty()
            && numberOf(answer, QStringLiteral("session_generation"));
        return open ? Kind::resumable : Kind::unknown;
    }
    if (status == u"failed" || status == u"canceled")
        return Kind::ended;
    return Kind::unknown;
}

} // namespace

qint64 uploadChunkCount(qint64 fileSize)
{
    return fileSize <= 0 ? 0 : (fileSize + uploadChunkBytes - 1) / uploadChunkBytes;
}

UploadChunkSpan uploadChunkSpan(qint64 fileSize, qint64 index)
{
    const qint64 offset = index * uploadChunkBytes;
    if (index < 0 || offset >= fileSize)
        return { qMax<qint64>(0, qMin(offset, fileSize)), 0 };
    return { offset, qMin(uploadChunkBytes, fileSize - offset) };
}

bool isTransferCommittedResponse(const QVariantMap &answer)
{
    if (answer.contains(QStringLiteral("transfer_committed")))
        return isTrue(answer, QStringLiteral("transfer_committed"));
    const QString taskId = textOf(answer, QStringLiteral("task_id")).value_or(QString());
    const std::optional<QString> status = answer.contains(QStringLiteral("status"))
        ? textOf(answer, QStringLiteral("status"))
        : textOf(answer, QStringLiteral("task_status"));
    return !taskId.isEmpty() && status && isHandedOffStatus(*status);
}

bool intakeReturnedOurLecture(const QVariantMap &answer)
{
    return !isTrue(answer, QStringLiteral("duplicate"));
}

bool supportsServerFinalization(const QVariantMap &answer)
{
    const std::optional<double> version = numberOf(answer, QStringLiteral("upload_status_contract_version"));
    return isTrue(answer, QStringLiteral("server_finalize_uploads")) && version && *version >= 1;
}

bool isFolderGoneRejection(const http::RequestFailure &failure)
{
    if (failure.status() != 404)
        return false;
    return textOf(failure.body().toMap(), QStringLiteral("error")) == QStringLiteral("FOLDER_NOT_FOUND");
}

AttemptVerdict readAttemptVerdict(const QVariantMap &answer)
{
    AttemptVerdict verdict;
    verdict.kind = kindOf(answer);
    verdict.taskId = textOf(answer, QStringLiteral("task_id"));
    verdict.taskStatus = textOf(answer, QStringLiteral("task_status"));
    verdict.activeUploadId = textOf(answer, QStringLiteral("active_upload_id"));
    verdict.sessionGeneration = truncatedOf(answer, QStringLiteral("session_generation"));
    const QVariant failure = answer.value(QStringLiteral("failure"));
    if (failure.typeId() == QMetaType::QVariantMap)
        verdict.failure = failure.toMap();
    verdict.canResume = isTrue(answer, QStringLiteral("can_resume"));
    verdict.blockRevision = truncatedOf(answer, QStringLiteral("block_revision"));
    verdict.nextPollSeconds = numberOf(answer, QStringLiteral("next_poll_seconds"));
    verdict.failed = textOf(answer, QStringLiteral("finalization_phase")) == QStringLiteral("failed")
        || textOf(answer, QStringLiteral("attempt_status")) == QStringLiteral("failed");
    return verdict;
}

QVariantMap committedResponseFromAttempt(const QVariantMap &attempt, const QString &uploadId, qint64 sessionGeneration)
{
    QVariantMap result = attempt;
    if (const std::optional<QString> status = textOf(attempt, QStringLiteral("task_status")))
        result.insert(QStringLiteral("status"), *status);
    else
        result.remove(QStringLiteral("status"));
    result.insert(QStringLiteral("upload_id"), uploadId);
    result.insert(QStringLiteral("session_generation"), sessionGeneration);
    return result;
}

} // namespace tavoni
