#pragma once

#include "app/services/library/offline_edit_queue.h"
#include "app/services/library/study_check_repository.h"
#include "app/services/library/sync_service.h"

namespace tavoni {

/// The run's offline edit queue as the initial sync reads it.
class OfflineQueueSyncSnapshot final : public SyncQueueSnapshot
{
public:
    explicit OfflineQueueSyncSnapshot(OfflineEditQueue &queue)
        : m_queue(queue)
    {
    }
    QCoro::Task<QList<QueuedEdit>> pendingEdits() override { return m_queue.pendingEdits(); }

private:
    OfflineEditQueue &m_queue;
};

/// The device copy of study checks as the initial sync lays the server's over it.
class RepositoryStudyCheckWriter final : public SyncStudyCheckWriter
{
public:
    bool applyServerSnapshotInOpenTxn(
        db::Database &database, db::WriteTxn &txn, const QString &lectureId, const StudyCheckValue &value) override
    {
        return StudyCheckRepository::applyServerSnapshotInOpenTxn(database, txn, lectureId, value);
    }
};

} // namespace tavoni
