#pragma once

#include "app/services/api/account_records.h"
#include "platform/async/timers.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

namespace prefs {
class Preferences;
}

/// Sends the diagnostics the device keeps (upload events and list-parse drop records) to the backend, each record
/// at most once per account: a watermark per account and kind marks the newest record the backend took. Batches of
/// at most 200, at most one attempt per account every 10 minutes, a new record sending after a pause. Best effort:
/// nothing here fails or reaches the user. UI thread only; the preferences must outlive it.
class DiagnosticSyncService
{
public:
    /// The stored upload events, oldest first.
    using UploadEvents = std::function<QCoro::Task<QList<QJsonObject>>()>;
    /// The stored drop records, oldest first.
    using DropRecords = std::function<QList<QJsonObject>()>;
    /// Sends one batch; true when the backend took it.
    using BatchSender = std::function<QCoro::Task<bool>(QList<DiagnosticBatchItem>)>;

    struct Parts
    {
        prefs::Preferences &preferences;
        UploadEvents uploadEvents;
        DropRecords dropRecords;
        BatchSender send;
    };

    static inline const QString uploadWatermarkPrefix
        = QStringLiteral("tavoni_diagnostic_sync_watermark_upload_seq_v1");
    static inline const QString listParseWatermarkPrefix
        = QStringLiteral("tavoni_diagnostic_sync_watermark_list_parse_ts_v1");
    static constexpr time::Micros throttle { std::chrono::minutes(10) };
    static constexpr time::Micros debounce { std::chrono::seconds(60) };
    /// How long after the throttle window a debounced sync waits, so it never meets the window still closed.
    static constexpr time::Micros throttleSlack { std::chrono::seconds(5) };
    static constexpr qsizetype batchSize = 200;

    explicit DiagnosticSyncService(Parts parts);
    ~DiagnosticSyncService();
    DiagnosticSyncService(const DiagnosticSyncService &) = delete;
    DiagnosticSyncService &operator=(const DiagnosticSyncService &) = delete;

    /// A new record was stored: schedules one sync for the signed-in account unless one is scheduled already.
    void notifyNewEvent();
    /// Syncs the signed-in account unless it had an attempt in the last 10 minutes.
    QCoro::Task<void> triggerSync();
    /// One pass for the signed-in account: upload events, then drop records.
    QCoro::Task<void> syncNow();
    /// Forgets the account's watermarks; with none, every account's.
    void clearWatermarks(const std::optional<QString> &accountId);

    /// Consecutive batches of at most 200, in order.
    static QList<QList<QJsonObject>> chunk(const QList<QJsonObject> &records);
    static DiagnosticBatchItem itemFor(const QString &kind, const QJsonObject &record);

private:
    QCoro::Task<void> syncUpload(QString accountId);
    QCoro::Task<void> syncListParse(QString accountId);
    /// Sends the records in batches while `accountId` stays signed in; after each batch the backend took,
    /// `advance` moves the watermark to its last record. Stops at the first batch not taken.
    QCoro::Task<void> sendInBatches(
        QList<QJsonObject> records, QString kind, QString accountId, std::function<void(const QJsonObject &)> advance);
    QCoro::Task<bool> sendBatch(QList<QJsonObject> records, QString kind);

    Parts m_parts;
    QHash<QString, time::Micros> m_lastAttemptAtByUser;
    async::Timers::Id m_debounceTimer = 0;
    std::weak_ptr<const void> m_timerSource;
    std::shared_ptr<DiagnosticSyncService *> m_self;
};

} // namespace tavoni
