/*
 * Stores the outcome of a list refresh inside the caller's transaction, after bringing rows
 * prepared outside it up to date. New ids are looked up again first, then opened times and list
 * fields are re-read for the rows that need it, and what remains is filtered for purged lectures
 * and written. The steps depend on that order, because a new row merged into a stored one must
 * also go through the re-read.
 */
#include "app/services/library/lecture_refresh_write.h"

#include "app/data/local_database.h"
#include "app/services/library/lecture_merge.h"
#include "app/services/session/purged_lectures.h"

namespace tavoni {

namespace {

// A row stops counting as new once it has been merged into a stored one, since it then carries
// that row's database id.
bool isNew(const LectureEntity &row)
{
    return row.id == db::kAutoId;
}

} // namespace

QHash<QString, LectureEntity> storedLecturesByServerId(const QStringList &serverIds)
{
    QHash<QString, LectureEntity> keyed;
    // Callers below often pass an empty list, which costs no query.
    if (serverIds.isEmpty())
        return keyed;
    std::vector<LectureEntity> rows = LocalDatabase::instance()
                                          .collection<LectureEntity>()
                                          .query()
                                          .where(LectureQueries::serverIdAnyOf(serverIds))
                                          .findAll();
    keyed.reserve(qsizetype(rows.size()));
    for (LectureEntity &row : rows)
        keyed.insert(row.serverId.value(), std::move(row));
    return keyed;
}

std::vector<LectureEntity> writeRefreshBatch(
    db::WriteTxn &txn, LectureRefreshBatch batch, const std::function<bool()> &stillWanted)
{
    std::vector<LectureEntity> &merged = batch.merged;

    // A row another writer (the first sync, say) stored for a new id: merge into it.
    QStringList newIds;
    for (const LectureEntity &row : merged) {
        if (isNew(row))
            newIds.append(row.serverId.value());
    }
    const QHash<QString, LectureEntity> insertedMeanwhile = storedLecturesByServerId(newIds);
    // Indexed because merged[i] and parsed[i] describe the same lecture; reordering or filtering
    // either list before this point would merge the wrong record.
    for (std::size_t i = 0; i < merged.size() && !insertedMeanwhile.isEmpty(); ++i) {
        if (isNew(merged[i]) && insertedMeanwhile.contains(merged[i].serverId.value()))
            merged[i] = mergeWithLocal({ batch.parsed[qsizetype(i)] }, insertedMeanwhile).front();
    }

    // Read again only the rows that need it: those still without an opened time, and those whose list fields were
    // stored during the refresh.
    QStringList unopened;
    QStringList freshListFields;
    for (const LectureEntity &row : merged) {
        if (isNew(row))
            continue;
        // No opened time here means that neither the server nor the row read earlier had one, so a
        // value found now was stored in between.
        if (!row.openedAt)
            unopened.append(row.serverId.value());
        if (batch.listFieldsWrittenSince.contains(row.serverId.value()))
            freshListFields.append(row.serverId.value());
    }
    const QHash<QString, LectureEntity> openedNow = storedLecturesByServerId(unopened);
    const QHash<QString, LectureEntity> listFieldsNow = storedLecturesByServerId(freshListFields);
    for (LectureEntity &row : merged) {
        if (isNew(row))
            continue;
        if (const auto now = openedNow.constFind(row.serverId.value()); now != openedNow.constEnd())
            row.openedAt = now->openedAt;
        // The three fields move together, since the flag says whether the other two mean anything.
        if (const auto now = listFieldsNow.constFind(row.serverId.value()); now != listFieldsNow.constEnd()) {
            row.listGist = now->listGist;
            row.isRecording = now->isRecording;
            row.listFieldsKnown = now->listFieldsKnown;
        }
    }

    std::vector<LectureEntity> allowed;
    allowed.reserve(merged.size());
    // Allowed rows are moved out, so merged must not be read after this loop.
    for (LectureEntity &row : merged) {
        if (PurgedLectures::allowsWrite(row.serverId.value(), stillWanted))
            allowed.push_back(std::move(row));
    }
    const db::Collection<LectureEntity> lectures = LocalDatabase::instance().collection<LectureEntity>();
    lectures.putAll(txn, allowed);
    // Asked again on its own, because removing stale rows is not covered by the per-row check
    // above.
    if (stillWanted())
        lectures.removeAll(txn, batch.staleIds);
    return allowed;
}

} // namespace tavoni
