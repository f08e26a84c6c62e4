#pragma once

// moc cannot parse the C++20 standard headers that instant.h pulls in; it needs none of its types.
#ifndef Q_MOC_RUN
#include "app/models/app_notice.h"
#include "platform/time/instant.h"
#endif

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace tavoni {

/// A legal document's version as the server sent it, as text: a number as JSON writes it (3, not 3.0).
QString versionText(const QVariant &value);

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

    static SessionStatus fromReply(const QVariantMap &reply);
};

/// The answer to an account deletion request.
struct AccountDeletion
{
    /// Days the account can still be restored; none when absent or not an integer.
    std::optional<qint64> gracePeriodDays;
    /// As in `SessionStatus`.
    std::optional<QString> deletionScheduledAt;

    static AccountDeletion fromReply(const QVariantMap &reply);
};

/// The upload protocol the server speaks. A flag the server sent as anything but a boolean reads as off.
struct UploadContract
{
    bool processingAttempts = false;
    bool sessionGeneration = false;
    bool autoQueue = false;
    /// "upload_contract_version" when it is a number; a version sent as text is none.
    std::optional<double> version;
};

/// The backend's feature switches by name ("youtube_ingest", "pdf_ingest", …). A switch the server sent as
/// anything but a boolean reads as off.
struct Capabilities
{
    QMap<QString, bool> switches;
    /// The upload contract the server speaks ("upload_contract"), when the answer holds one as an object.
    std::optional<UploadContract> uploadContract;

    bool enabled(const QString &name) const { return switches.value(name, false); }

    /// The switches of a reply body.
    static Capabilities fromReply(const QVariantMap &reply);
};

/// One consent on record.
struct ConsentRecord
{
    QString type;
    /// As `versionText` reads it.
    QString version;
    /// When the consent was withdrawn, as the server wrote it; none while it holds.
    std::optional<QString> revokedAt;

    /// The consents of a reply's list; an item without a text "type" is left out.
    static QList<ConsentRecord> listFromReply(const QVariantList &items);
};

/// A notice the user has not seen.
using Notice = AppNotice;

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

/// One stored diagnostic record as the diagnostics batch carries it.
struct DiagnosticBatchItem
{
    /// "upload" or "list_parse".
    QString kind;
    /// The stored record, unchanged.
    QJsonObject event;
    /// The record's time written again in ISO-8601; none when it has no readable time.
    std::optional<QString> eventAt;
    /// The record's sequence number as stored; undefined when it has none.
    QJsonValue seq;
};

} // namespace tavoni
