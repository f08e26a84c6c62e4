/*
 * Describes to the database how wrong-answer notes are stored and finds them by lecture, by
 * question, or as the set of lectures that have any. Small condition builders carry the field
 * comparisons, and the lookups combine them into queries.
 */
#include "app/data/wrong_answer_entity.h"

#include "app/data/collection_schemas.h"
#include "platform/db/query.h"

namespace tavoni {

namespace {

using Note = WrongAnswerEntity;

} // namespace

const db::Schema<WrongAnswerEntity> &WrongAnswerEntity::schema()
{
    // The index on the lecture does not replace rows, so a lecture can hold many notes. Nothing in
    // the schema keeps a session and question pair unique either.
    static const db::Schema<WrongAnswerEntity> schema { QStringLiteral("WrongAnswerEntity"), QStringLiteral("id"),
        &Note::id,
        { db::field("createdAt", &Note::createdAt), db::field("lectureId", &Note::lectureId),
            db::field("questionIndex", &Note::questionIndex), db::field("questionJson", &Note::questionJson),
            db::field("quizSessionId", &Note::quizSessionId), db::field("userAnswer", &Note::userAnswer) },
        { db::index("lectureId") } };
    return schema;
}

const db::CollectionSchema &wrongAnswerEntitySchema()
{
    return WrongAnswerEntity::schema();
}

namespace WrongAnswerQueries {

db::Condition<WrongAnswerEntity> lectureIdEqualTo(const QString &lectureId)
{
    return db::eq(&Note::lectureId, lectureId);
}

db::Condition<WrongAnswerEntity> quizSessionIdEqualTo(const QString &quizSessionId)
{
    return db::eq(&Note::quizSessionId, quizSessionId);
}

db::Condition<WrongAnswerEntity> questionIndexEqualTo(std::int64_t questionIndex)
{
    return db::eq(&Note::questionIndex, questionIndex);
}

std::vector<WrongAnswerEntity> ofLecture(const db::Database &db, const QString &lectureId)
{
    // The sort puts rows without a value first and keeps id order among equal keys: the reading order as is.
    return db.collection<Note>().query().where(lectureIdEqualTo(lectureId)).sortBy(&Note::createdAt).findAll();
}

std::optional<WrongAnswerEntity> ofQuestion(
    const db::Database &db, const QString &quizSessionId, std::int64_t questionIndex)
{
    // Both conditions are needed, since question 2 can occur in several quiz sessions. If more
    // than one row matches, only the first is returned.
    return db.collection<Note>()
        .query()
        .where(quizSessionIdEqualTo(quizSessionId) && questionIndexEqualTo(questionIndex))
        .findFirst();
}

QSet<QString> lecturesWithNotes(const db::Database &db, const QStringList &lectureIds)
{
    // No lecture can match an empty list, so the database is not queried at all.
    if (lectureIds.isEmpty())
        return {};
    QSet<QString> found;
    // Only the lecture ids are read, not whole notes with their question JSON. The set absorbs
    // repeats: a lecture with three notes still appears once, and one without notes is absent.
    for (const QString &id :
        db.collection<Note>().query().where(db::anyOf(&Note::lectureId, lectureIds)).project(&Note::lectureId))
        found.insert(id);
    return found;
}

} // namespace WrongAnswerQueries

} // namespace tavoni
