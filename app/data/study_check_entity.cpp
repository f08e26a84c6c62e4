/*
 * Describes to the database how the ticked items of a lecture are stored, and builds, finds and
 * deletes that row. The replacing index on the lecture lets a row made by of() be put without
 * first looking up the old one, and ofLecture uses the same index for its lookup.
 */
#include "app/data/study_check_entity.h"

#include "app/data/collection_schemas.h"
#include "platform/db/query.h"

namespace tavoni {

namespace {

using Check = StudyCheckEntity;

} // namespace

StudyCheckEntity StudyCheckEntity::of(
    const QString &lectureId, const QList<qint64> &indices, std::optional<time::Instant> updatedAt)
{
    // The id stays at kAutoId, so the row does not carry over the id of one stored earlier for the
    // lecture.
    StudyCheckEntity row;
    row.lectureId = lectureId;
    row.checkedIndices = indices;
    row.updatedAt = updatedAt;
    return row;
}

const db::Schema<StudyCheckEntity> &StudyCheckEntity::schema()
{
    static const db::Schema<StudyCheckEntity> schema { QStringLiteral("StudyCheckEntity"), QStringLiteral("id"),
        &Check::id,
        { db::field("checkedIndices", &Check::checkedIndices), db::field("lectureId", &Check::lectureId),
            db::field("updatedAt", &Check::updatedAt) },
        { db::replaceIndex("lectureId") } };
    return schema;
}

const db::CollectionSchema &studyCheckEntitySchema()
{
    return StudyCheckEntity::schema();
}

namespace StudyCheckQueries {

db::Condition<StudyCheckEntity> lectureIdEqualTo(const QString &lectureId)
{
    return db::eq(&Check::lectureId, lectureId);
}

std::optional<StudyCheckEntity> ofLecture(const db::Database &db, const QString &lectureId)
{
    return db.collection<Check>().getByIndex(QStringLiteral("lectureId"), lectureId);
}

std::int64_t deleteOfLecture(const db::Database &db, db::WriteTxn &txn, const QString &lectureId)
{
    // The removal belongs to the caller's write transaction. With one row per lecture the count is
    // 1, or 0 if nothing was stored.
    return db.collection<Check>().query().where(lectureIdEqualTo(lectureId)).removeAll(txn);
}

} // namespace StudyCheckQueries

} // namespace tavoni
