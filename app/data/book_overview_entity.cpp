/*
 * Stores a book's overview and finds or deletes it by lecture through the index on `lectureId`.
 */
#include "app/data/book_overview_entity.h"

#include "app/data/collection_schemas.h"

namespace tavoni {

namespace {

using Overview = BookOverviewEntity;

} // namespace

const db::Schema<BookOverviewEntity> &BookOverviewEntity::schema()
{
    // The replacing index holds each lecture to one row, and both functions below look it up under
    // the name "lectureId".
    static const db::Schema<BookOverviewEntity> schema { QStringLiteral("BookOverviewEntity"), QStringLiteral("id"),
        &Overview::id,
        { db::field("chaptersStamp", &Overview::chaptersStamp), db::field("leadMd", &Overview::leadMd),
            db::field("lectureId", &Overview::lectureId), db::field("partsJson", &Overview::partsJson),
            db::field("selfCheckJson", &Overview::selfCheckJson), db::field("updatedAt", &Overview::updatedAt) },
        { db::replaceIndex("lectureId") } };
    return schema;
}

const db::CollectionSchema &bookOverviewEntitySchema()
{
    return BookOverviewEntity::schema();
}

namespace BookOverviewQueries {

// Hands the row back as stored, without looking at `partsJson`; a caller must test that field
// itself before it treats the result as an overview.
std::optional<BookOverviewEntity> getByLectureId(const db::Database &db, const QString &lectureId)
{
    return db.collection<Overview>().getByIndex(QStringLiteral("lectureId"), lectureId);
}

bool deleteByLectureId(const db::Database &db, db::WriteTxn &txn, const QString &lectureId)
{
    return db.collection<Overview>().removeByIndex(txn, QStringLiteral("lectureId"), lectureId);
}

} // namespace BookOverviewQueries

} // namespace tavoni
