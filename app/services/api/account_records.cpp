/*
 * Turns the loosely typed maps and lists of account replies into plain records. Flags, dates and
 * day counts are checked by type, and a wrong one reads as off, empty or none instead of failing
 * the whole reply. Versions are looser: they become text whatever type the server used.
 */
#include "app/services/api/account_records.h"

#include "app/core/json_value.h"

namespace tavoni {

namespace {

UploadContract uploadContractOf(const QVariantMap &contract)
{
    const QVariant version = contract.value(QStringLiteral("upload_contract_version"));
    return { .processingAttempts = jsonIsTrueAt(contract, QStringLiteral("processing_attempts")),
        .sessionGeneration = jsonIsTrueAt(contract, QStringLiteral("session_generation")),
        .autoQueue = jsonIsTrueAt(contract, QStringLiteral("auto_queue")),
        .version = isJsonNumber(version) ? std::optional(version.toDouble()) : std::nullopt };
}

} // namespace

// A double that survives the round trip through qint64 is whole and prints without a fraction. So
// 3.0 gives "3", while 2.5 becomes 2, fails the comparison and is left to toString.
QString versionText(const QVariant &value)
{
    // Numbers as JSON writes them: a version 3 is "3", never "3.0".
    if (value.typeId() == QMetaType::Double && value.toDouble() == double(qint64(value.toDouble())))
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

SessionStatus SessionStatus::fromReply(const QVariantMap &reply)
{
    return { .accountStatus = jsonTextAt(reply, QStringLiteral("account_status")).value_or(QString()),
        .deletionScheduledAt = jsonTextAt(reply, QStringLiteral("deletion_scheduled_at")) };
}

AccountDeletion AccountDeletion::fromReply(const QVariantMap &reply)
{
    AccountDeletion deletion;
    deletion.deletionScheduledAt = jsonTextAt(reply, QStringLiteral("deletion_scheduled_at"));
    const QVariant days = reply.value(QStringLiteral("grace_period_days"));
    // Without this test toLongLong would turn a missing value into 0 days and the text "30" into
    // 30.
    if (isJsonInteger(days))
        deletion.gracePeriodDays = days.toLongLong();
    return deletion;
}

Capabilities Capabilities::fromReply(const QVariantMap &reply)
{
    Capabilities capabilities;
    // The type is tested first because toBool alone reads the number 1 or the text "yes" as true.
    // Each key of the reply gets an entry, even "upload_contract", which as an object is stored as
    // false.
    for (auto it = reply.cbegin(); it != reply.cend(); ++it)
        capabilities.switches.insert(it.key(), it.value().typeId() == QMetaType::Bool && it.value().toBool());
    const QVariant contract = reply.value(QStringLiteral("upload_contract"));
    if (contract.typeId() == QMetaType::QVariantMap)
        capabilities.uploadContract = uploadContractOf(contract.toMap());
    return capabilities;
}

QList<ConsentRecord> ConsentRecord::listFromReply(const QVariantList &items)
{
    QList<ConsentRecord> consents;
    for (const QVariant &item : items) {
        // An item that is not an object becomes an empty map here, so it has no type and is
        // skipped below.
        const QVariantMap fields = item.toMap();
        const std::optional<QString> type = jsonTextAt(fields, QStringLiteral("type"));
        if (!type)
            continue;
        consents.append({ .type = *type,
            .version = versionText(fields.value(QStringLiteral("version"))),
            .revokedAt = jsonTextAt(fields, QStringLiteral("revoked_at")) });
    }
    return consents;
}

} // namespace tavoni
