/*
 * Stores chapter notes under the pair of lecture and chapter number. Single chapters are read and
 * deleted through the composite index, whole books through a condition on the lecture alone.
 */
#include "app/data/book_chapter_summary_entity.h"

#include "app/data/collection_schemas.h"
#include "platform/db/query.h"

namespace tavoni {

namespace {

using Summary = BookChapterSummaryEntity;

// Shared by the schema and both lookups, so that they name the same index.
constexpr QLatin1String kChapterIndex("lectureId_chapterNo");

} // namespace

const db::Schema<BookChapterSummaryEntity> &BookChapterSummaryEntity::schema()
{
    // The index takes `lectureId` first and `chapterNo` second; the lookups below must pass their
    // values in that order. Chapter 3 of two lectures makes two rows, while a second row for the
    // same lecture and chapter replaces the first.
    static const db::Schema<BookChapterSummaryEntity> schema { QStringLiteral("BookChapterSummaryEntity"),
        QStringLiteral("id"), &Summary::id,
        { db::field("blocksJson", &Summary::blocksJson), db::field("chapterNo", &Summary::chapterNo),
            db::field("figuresJson", &Summary::figuresJson), db::field("lectureId", &Summary::lectureId),
            db::field("summaryStamp", &Summary::summaryStamp) },
        { db::replaceIndex(kChapterIndex, { "lectureId", "chapterNo" }) } };
    return schema;
}

const db::CollectionSchema &bookChapterSummaryEntitySchema()
{
    return BookChapterSummaryEntity::schema();
}

namespace BookChapterSummaryQueries {

db::Condition<BookChapterSummaryEntity> lectureIdEqualTo(const QString &lectureId)
{
    return db::eq(&Summary::lectureId, lectureId);
}

std::optional<BookChapterSummaryEntity> getByLectureIdChapterNo(
    const db::Database &db, const QString &lectureId, std::int64_t chapterNo)
{
    return db.collection<Summary>().getByIndex(kChapterIndex, lectureId, chapterNo);
}

bool deleteByLectureIdChapterNo(
    const db::Database &db, db::WriteTxn &txn, const QString &lectureId, std::int64_t chapterNo)
{
    return db.collection<Summary>().removeByIndex(txn, kChapterIndex, lectureId, chapterNo);
}

std::vector<BookChapterSummaryEntity> ofLecture(const db::Database &db, const QString &lectureId)
{
    return db.collection<Summary>().query().where(lectureIdEqualTo(lectureId)).findAll();
}

// Works within the caller's `txn` and does not commit, so the deletion can share a transaction
// with other writes.
std::int64_t deleteOfLecture(const db::Database &db, db::WriteTxn &txn, const QString &lectureId)
{
    return db.collection<Summary>().query().where(lectureIdEqualTo(lectureId)).removeAll(txn);
}

} // namespace BookChapterSummaryQueries

} // namespace tavoni
