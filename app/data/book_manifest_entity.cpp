/*
 * Stores a book's chapter list and finds or deletes it by lecture through the index on
 * `lectureId`.
 */
#include "app/data/book_manifest_entity.h"

#include "app/data/collection_schemas.h"

namespace tavoni {

namespace {

using Manifest = BookManifestEntity;

} // namespace

const db::Schema<BookManifestEntity> &BookManifestEntity::schema()
{
    // The replacing index keeps one row per lecture, which is why the functions below deal with a
    // single row. They name the index by its field, so the text "lectureId" must stay the same in
    // all three places.
    static const db::Schema<BookManifestEntity> schema { QStringLiteral("BookManifestEntity"), QStringLiteral("id"),
        &Manifest::id,
        { db::field("lectureId", &Manifest::lectureId), db::field("listStamp", &Manifest::listStamp),
            db::field("manifestJson", &Manifest::manifestJson) },
        { db::replaceIndex("lectureId") } };
    return schema;
}

const db::CollectionSchema &bookManifestEntitySchema()
{
    return BookManifestEntity::schema();
}

namespace BookManifestQueries {

std::optional<BookManifestEntity> getByLectureId(const db::Database &db, const QString &lectureId)
{
    return db.collection<Manifest>().getByIndex(QStringLiteral("lectureId"), lectureId);
}

bool deleteByLectureId(const db::Database &db, db::WriteTxn &txn, const QString &lectureId)
{
    return db.collection<Manifest>().removeByIndex(txn, QStringLiteral("lectureId"), lectureId);
}

} // namespace BookManifestQueries

} // namespace tavoni
