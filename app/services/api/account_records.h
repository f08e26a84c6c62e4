#pragma once

// moc cannot parse the C++20 standard headers that instant.h pulls in; it needs none of its types.
#ifndef Q_MOC_RUN
#include "platform/time/instant.h"
#endif

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavoni {

/// One consent to record: the document type ("ai_processing", "terms", …) and the version accepted.
struct ConsentItem
{
    QString type;
    QString version;
};

/// The server's view of the signed-in account.
struct SessionStatus
{
    /// "active", "deletion_pending", "not_found", or whatever else the server says; "" when it sent no text.
    QString accountStatus;
    /// When a pending deletion takes effect, as the server wrote it (ISO 8601); none when absent or not a text.
    std::optional<QString> deletionScheduledAt;
};

/// The answer to an account deletion request.
struct AccountDeletion
{
    /// Days the account can still be restored; none when absent or not an integer.
    std::optional<qint64> gracePeriodDays;
    /// As in `SessionStatus`.
    std::optional<QString> deletionScheduledAt;
};

/// The backend's feature switches by name ("youtube_ingest", "pdf_ingest", …). A switch the server sent as
/// anything but a boolean reads as off.
struct Capabilities
{
    QMap<QString, bool> switches;
    /// The upload contract the server speaks ("upload_contract"), when the answer holds one as an object.
    std::optional<QVariantMap> uploadContract;

    bool enabled(const QString &name) const { return switches.value(name, false); }

    /// The switches of a reply body.
    static Capabilities fromReply(const QVariantMap &reply)
    {
        Capabilities capabilities;
        for (auto it = reply.cbegin(); it != reply.cend(); ++it)
            capabilities.switches.insert(it.key(), it.value().typeId() == QMetaType::Bool && it.value().toBool());
        const QVariant contract = reply.value(QStringLiteral("upload_contract"));
        if (contract.typeId() == QMetaType::QVariantMap)
            capabilities.uploadContract = contract.toMap();
        return capabilities;
    }
};

/// One run of the storage saver, as the backend hears of it.
struct StorageSaverReport
{
    time::Instant sweptAt;
    /// Lectures whose audio freed at least one byte.
    qint64 deletedCount = 0;
    qint64 freedBytes = 0;
    bool enabled = false;
};

/// The metric sent once the first download of an account has ended on this device.
struct DeviceSessionReport
{
    time::Instant sessionStartedAt;
    time::Instant initialLoadStartedAt;
    time::Instant initialLoadFinishedAt;
    /// Every lecture item the download received, unreadable ones included.
    qint64 lectureCount = 0;
    bool isPowerUser = false;
};

} // namespace tavoni
