/*
 * Describes how playback events are stored and builds the queries on them. The small condition
 * builders are combined by the functions below them, which read by delivery mark, by age or by
 * lecture, or delete a lecture's events within the caller's transaction.
 */
#include "app/data/audio_play_event_entity.h"

#include "app/data/collection_schemas.h"
#include "platform/db/query.h"

namespace tavoni {

namespace {

using Event = AudioPlayEventEntity;

} // namespace

const db::Schema<AudioPlayEventEntity> &AudioPlayEventEntity::schema()
{
    // Built once on the first call, then shared by reference. The indexes cover the two fields
    // that the queries test for equality; `playedAt` has none.
    static const db::Schema<AudioPlayEventEntity> schema { QStringLiteral("AudioPlayEventEntity"), QStringLiteral("id"),
        &Event::id,
        { db::field("playedAt", &Event::playedAt), db::field("playedDurationSeconds", &Event::playedDurationSeconds),
            db::field("sentToServer", &Event::sentToServer), db::field("source", &Event::source),
            db::field("taskId", &Event::taskId) },
        { db::index("taskId"), db::index("sentToServer") } };
    return schema;
}

const db::CollectionSchema &audioPlayEventEntitySchema()
{
    return AudioPlayEventEntity::schema();
}

namespace AudioPlayEventQueries {

db::Condition<AudioPlayEventEntity> sentToServerEqualTo(bool sentToServer)
{
    return db::eq(&Event::sentToServer, sentToServer);
}

db::Condition<AudioPlayEventEntity> playedAtLessThan(time::Instant instant)
{
    return db::lt(&Event::playedAt, instant);
}

db::Condition<AudioPlayEventEntity> playedAtGreaterThan(time::Instant instant)
{
    return db::gt(&Event::playedAt, instant);
}

db::Condition<AudioPlayEventEntity> taskIdEqualTo(const QString &taskId)
{
    return db::eq(&Event::taskId, taskId);
}

// Sets no sort of its own, so the oldest-first result rests on the query's default id order.
std::vector<AudioPlayEventEntity> withSentMark(const db::Database &db, bool sentToServer, std::int64_t limit)
{
    return db.collection<Event>().query().where(sentToServerEqualTo(sentToServer)).limit(limit).findAll();
}

// Both conditions must hold: an unsent event stays out however old it is, and so does one played
// exactly at `cutoff`.
std::vector<AudioPlayEventEntity> sentBefore(const db::Database &db, time::Instant cutoff)
{
    return db.collection<Event>().query().where(sentToServerEqualTo(true) && playedAtLessThan(cutoff)).findAll();
}

// One matching row is enough to answer, so the events are not collected.
bool playedAfter(const db::Database &db, const QString &taskId, time::Instant since)
{
    return db.collection<Event>()
        .query()
        .where(taskIdEqualTo(taskId) && playedAtGreaterThan(since))
        .findFirst()
        .has_value();
}

std::int64_t deleteOfTask(const db::Database &db, db::WriteTxn &txn, const QString &taskId)
{
    return db.collection<Event>().query().where(taskIdEqualTo(taskId)).removeAll(txn);
}

} // namespace AudioPlayEventQueries

} // namespace tavoni
