/*
 * Describes to the database how quiz sets are stored and fetches those of one lecture. The schema
 * ties each stored field name to a struct member, and the query builds on the same member
 * pointers, so filter and sort refer to the fields registered here.
 */
#include "app/data/quiz_session_entity.h"

#include "app/data/collection_schemas.h"
#include "platform/db/query.h"

namespace tavoni {

namespace {

using Session = QuizSessionEntity;

} // namespace

const db::Schema<QuizSessionEntity> &QuizSessionEntity::schema()
{
    // Built on the first call and shared by reference afterwards. A new struct member also needs a
    // db::field entry here to be part of the schema.
    static const db::Schema<QuizSessionEntity> schema { QStringLiteral("QuizSessionEntity"), QStringLiteral("id"),
        &Session::id,
        { db::field("correctCount", &Session::correctCount), db::field("createdAt", &Session::createdAt),
            db::field("difficulty", &Session::difficulty), db::field("lectureId", &Session::lectureId),
            db::field("questionsJson", &Session::questionsJson), db::field("quizType", &Session::quizType),
            db::field("serverSessionId", &Session::serverSessionId), db::field("sessionId", &Session::sessionId),
            db::field("status", &Session::status), db::field("title", &Session::title) },
        { db::index("lectureId") } };
    return schema;
}

const db::CollectionSchema &quizSessionEntitySchema()
{
    return QuizSessionEntity::schema();
}

namespace QuizSessionQueries {

db::Condition<QuizSessionEntity> lectureIdEqualTo(const QString &lectureId)
{
    return db::eq(&Session::lectureId, lectureId);
}

std::vector<QuizSessionEntity> ofLecture(const db::Database &db, const QString &lectureId)
{
    // An unknown lecture gives an empty vector. Sets with equal createdAt keep their id order.
    return db.collection<Session>().query().where(lectureIdEqualTo(lectureId)).sortBy(&Session::createdAt).findAll();
}

} // namespace QuizSessionQueries

} // namespace tavoni
