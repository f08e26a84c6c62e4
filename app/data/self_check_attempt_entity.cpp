/*
 * Describes to the database how self-check answers are stored and looks them up by lecture or by
 * single question. The replacing index over lecture and check key does double duty: it keeps one
 * row per pair, and ofQuestion reads through it directly instead of running a filter.
 */
#include "app/data/self_check_attempt_entity.h"

#include "app/data/collection_schemas.h"
#include "platform/db/query.h"

namespace tavoni {

namespace {

using Attempt = SelfCheckAttemptEntity;

} // namespace

const db::Schema<SelfCheckAttemptEntity> &SelfCheckAttemptEntity::schema()
{
    // The index covers the pair, not either field alone: the same checkKey may occur in two
    // lectures as two rows, while a second answer within one lecture replaces the first.
    static const db::Schema<SelfCheckAttemptEntity> schema { QStringLiteral("SelfCheckAttemptEntity"),
        QStringLiteral("id"), &Attempt::id,
        { db::field("checkKey", &Attempt::checkKey), db::field("isCorrect", &Attempt::isCorrect),
            db::field("lectureId", &Attempt::lectureId), db::field("localAt", &Attempt::localAt),
            db::field("updatedAt", &Attempt::updatedAt), db::field("userAnswer", &Attempt::userAnswer) },
        { db::replaceIndex("lectureId_checkKey", { "lectureId", "checkKey" }) } };
    return schema;
}

const db::CollectionSchema &selfCheckAttemptEntitySchema()
{
    return SelfCheckAttemptEntity::schema();
}

namespace SelfCheckAttemptQueries {

db::Condition<SelfCheckAttemptEntity> lectureIdEqualTo(const QString &lectureId)
{
    return db::eq(&Attempt::lectureId, lectureId);
}

db::Condition<SelfCheckAttemptEntity> checkKeyEqualTo(const QString &checkKey)
{
    return db::eq(&Attempt::checkKey, checkKey);
}

std::vector<SelfCheckAttemptEntity> ofLecture(const db::Database &db, const QString &lectureId)
{
    return db.collection<Attempt>().query().where(lectureIdEqualTo(lectureId)).findAll();
}

std::optional<SelfCheckAttemptEntity> ofQuestion(
    const db::Database &db, const QString &lectureId, const QString &checkKey)
{
    // The name must equal the one given in schema(), and the values must follow its field order.
    // Both are strings, so swapping them would compile and look up the wrong pair.
    return db.collection<Attempt>().getByIndex(QStringLiteral("lectureId_checkKey"), lectureId, checkKey);
}

} // namespace SelfCheckAttemptQueries

} // namespace tavoni
