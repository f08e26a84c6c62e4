/*
 * Stores the cached result of a lecture, unpacks its JSON columns on demand and answers which
 * results are cached. The accessors decode leniently through the embedded JSON readers, so damaged
 * text shows up as an empty list. The cache lookups read single columns instead of whole rows,
 * which spares loading the large texts.
 */
#include "app/data/lecture_result_entity.h"

#include "app/data/collection_schemas.h"
#include "app/data/embedded_json.h"
#include "platform/db/query.h"

namespace tavoni {

namespace {

// For columns whose list sits inside an object: {"sections":[1,2]} with member "sections" gives
// the two elements. A missing member, or one that is not a list, gives an empty list because
// toArray falls back to that.
QJsonArray memberList(const QString &text, const QString &member)
{
    const std::optional<QJsonObject> object = readJsonObject(text);
    return object ? object->value(member).toArray() : QJsonArray();
}

} // namespace

const db::Schema<LectureResultEntity> &LectureResultEntity::schema()
{
    // The unique index allows at most one result row per server id, so the lookups below meet each
    // lecture once.
    static const db::Schema<LectureResultEntity> schema { QStringLiteral("LectureResultEntity"), QStringLiteral("id"),
        &LectureResultEntity::id,
        { db::field("boxesJson", &LectureResultEntity::boxesJson),
            db::field("cachedAt", &LectureResultEntity::cachedAt),
            db::field("detailedMd", &LectureResultEntity::detailedMd),
            db::field("notesUpdatedAt", &LectureResultEntity::notesUpdatedAt),
            db::field("schemaVersion", &LectureResultEntity::schemaVersion),
            db::field("scriptSegmentsJson", &LectureResultEntity::scriptSegmentsJson),
            db::field("sectionsTreeJson", &LectureResultEntity::sectionsTreeJson),
            db::field("sectionsUpdatedAt", &LectureResultEntity::sectionsUpdatedAt),
            db::field("serverId", &LectureResultEntity::serverId),
            db::field("suggestedQuestionsJson", &LectureResultEntity::suggestedQuestionsJson),
            db::field("summaryMd", &LectureResultEntity::summaryMd) },
        { db::uniqueIndex("serverId") } };
    return schema;
}

const db::CollectionSchema &lectureResultEntitySchema()
{
    return LectureResultEntity::schema();
}

// The text is parsed again on every call, as in the accessors after it; keep the returned list
// instead of calling this inside a loop.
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
        // Elements that are not strings are dropped, so ["a",3,"b"] gives "a","b" and positions
        // may differ from the stored list.
        if (value.isString())
            questions.append(value.toString());
    }
    return questions;
}

namespace LectureResultQueries {

db::Condition<LectureResultEntity> serverIdEqualTo(const QString &serverId)
{
    return db::eq(&LectureResultEntity::serverId, serverId);
}

db::Condition<LectureResultEntity> serverIdAnyOf(const QStringList &serverIds)
{
    return db::anyOf(&LectureResultEntity::serverId, serverIds);
}

QStringList cachedServerIds(const db::Database &database, const QStringList &serverIds)
{
    // Ids without a cached row are simply absent, and the result follows the query's order, not
    // that of the argument.
    const std::vector<QString> ids = database.collection<LectureResultEntity>()
                                         .query()
                                         .where(serverIdAnyOf(serverIds))
                                         .project(&LectureResultEntity::serverId);
    return QStringList(ids.begin(), ids.end());
}

std::vector<CachedResultStamp> cachedResultStamps(db::Database &database, const QStringList &serverIds)
{
    // Both columns are read in one transaction because they are paired by position. A write
    // between the two reads could shift one list and give a lecture the stamp of another.
    return database.readTxn([&] {
        const db::Query<LectureResultEntity> query
            = database.collection<LectureResultEntity>().query().where(serverIdAnyOf(serverIds));
        const std::vector<QString> ids = query.project(&LectureResultEntity::serverId);
        const std::vector<std::optional<time::Instant>> stamps = query.project(&LectureResultEntity::notesUpdatedAt);
        std::vector<CachedResultStamp> paired;
        paired.reserve(ids.size());
        // A row without a stamp still takes its place in the second list as none, which keeps the
        // positions aligned.
        for (std::size_t i = 0; i < ids.size() && i < stamps.size(); ++i)
            paired.push_back({ ids[i], stamps[i] });
        return paired;
    });
}

} // namespace LectureResultQueries

} // namespace tavoni
