#include "app/data/lecture_result_entity.h"

#include "app/data/collection_schemas.h"
#include "app/data/embedded_json.h"
#include "platform/db/query.h"

namespace tavoni {

namespace {

using E = LectureResultEntity;

QJsonArray memberList(const QString &text, const QString &member)
{
    const std::optional<QJsonObject> object = readJsonObject(text);
    return object ? object->value(member).toArray() : QJsonArray();
}

} // namespace

const db::Schema<LectureResultEntity> &LectureResultEntity::schema()
{
    static const db::Schema<LectureResultEntity> schema { QStringLiteral("LectureResultEntity"), QStringLiteral("id"),
        &E::id,
        { db::field("boxesJson", &E::boxesJson), db::field("cachedAt", &E::cachedAt),
            db::field("detailedMd", &E::detailedMd), db::field("notesUpdatedAt", &E::notesUpdatedAt),
            db::field("schemaVersion", &E::schemaVersion), db::field("scriptSegmentsJson", &E::scriptSegmentsJson),
            db::field("sectionsTreeJson", &E::sectionsTreeJson), db::field("sectionsUpdatedAt", &E::sectionsUpdatedAt),
            db::field("serverId", &E::serverId), db::field("suggestedQuestionsJson", &E::suggestedQuestionsJson),
            db::field("summaryMd", &E::summaryMd) },
        { db::uniqueIndex("serverId") } };
    return schema;
}

const db::CollectionSchema &lectureResultEntitySchema()
{
    return LectureResultEntity::schema();
}

QJsonArray LectureResultEntity::scriptSegments() const
{
    return memberList(scriptSegmentsJson, QStringLiteral("segments"));
}

QJsonArray LectureResultEntity::sections() const
{
    return memberList(sectionsTreeJson, QStringLiteral("sections"));
}

QJsonArray LectureResultEntity::boxes() const
{
    return readJsonArray(boxesJson);
}

QStringList LectureResultEntity::suggestedQuestions() const
{
    QStringList questions;
    for (const QJsonValue &value : readJsonArray(suggestedQuestionsJson)) {
        if (value.isString())
            questions.append(value.toString());
    }
    return questions;
}

namespace LectureResultQueries {

db::Condition<LectureResultEntity> serverIdEqualTo(const QString &serverId)
{
    return db::eq(&E::serverId, serverId);
}

db::Condition<LectureResultEntity> serverIdAnyOf(const QStringList &serverIds)
{
    return db::anyOf(&E::serverId, serverIds);
}

QStringList cachedServerIds(const db::Database &database, const QStringList &serverIds)
{
    const std::vector<QString> ids
        = database.collection<E>().query().where(serverIdAnyOf(serverIds)).project(&E::serverId);
    return QStringList(ids.begin(), ids.end());
}

std::vector<CachedResultStamp> cachedResultStamps(db::Database &database, const QStringList &serverIds)
{
    return database.readTxn([&] {
        const db::Query<E> query = database.collection<E>().query().where(serverIdAnyOf(serverIds));
        const std::vector<QString> ids = query.project(&E::serverId);
        const std::vector<std::optional<time::Instant>> stamps = query.project(&E::notesUpdatedAt);
        std::vector<CachedResultStamp> paired;
        paired.reserve(ids.size());
        for (std::size_t i = 0; i < ids.size() && i < stamps.size(); ++i)
            paired.push_back({ ids[i], stamps[i] });
        return paired;
    });
}

} // namespace LectureResultQueries

} // namespace tavoni
