#pragma once

#include "app/data/lecture_entity.h"
#include "app/models/lecture.h"
#include "platform/db/transaction.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace tavoni {

/// What one list refresh writes, worked out before its write transaction from rows read outside it.
struct LectureRefreshBatch
{
    /// The parsed lectures, one per id, in the server's order.
    QList<Lecture> parsed;
    /// The rows `mergeWithLocal` made of `parsed`, in the same order.
    std::vector<LectureEntity> merged;
    /// Database ids of the rows a complete list proved gone.
    std::vector<std::int64_t> staleIds;
    /// Lectures whose list fields were stored one by one after the refresh began.
    QSet<QString> listFieldsWrittenSince;
};

/// The stored rows of the ids (deleted on this device or not), keyed by server id; one indexed query.
QHash<QString, LectureEntity> storedLecturesByServerId(const QStringList &serverIds);

/// Stores `batch` inside `txn`. What other writers stored since its rows were read is read again first, so it is
/// not lost: a row stored for a new id is updated in place instead of stored twice, an opened time stays unless the
/// server sent one, and list fields stored during the refresh are not replaced by the older list. A purged lecture
/// is left out; once `stillWanted` answers false, nothing is written or deleted. Returns the rows written, in the
/// batch's order.
std::vector<LectureEntity> writeRefreshBatch(
    db::WriteTxn &txn, LectureRefreshBatch batch, const std::function<bool()> &stillWanted);

} // namespace tavoni
