#pragma once

#include "platform/db/condition.h"
#include "platform/db/database.h"
#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavoni {

/// The notes of one chapter of a book: one row per lecture and `chapterNo`; storing another row for the pair
/// takes the place of the stored one.
struct BookChapterSummaryEntity
{
    std::int64_t id = db::kAutoId;
    db::Required<QString> lectureId;
    db::Required<std::int64_t> chapterNo;
    /// JSON list of the note blocks in reading order, each with "section" and either "md" or "figure".
    db::Required<QString> blocksJson;
    /// JSON list of the chapter's figures; none when it has none (jsonArrayOrNone).
    std::optional<QString> figuresJson;
    /// The chapter body's stamp from the server.
    std::optional<time::Instant> summaryStamp;

    static const db::Schema<BookChapterSummaryEntity> &schema();
};

namespace BookChapterSummaryQueries {

db::Condition<BookChapterSummaryEntity> lectureIdEqualTo(const QString &lectureId);

std::optional<BookChapterSummaryEntity> getByLectureIdChapterNo(
    const db::Database &db, const QString &lectureId, std::int64_t chapterNo);
/// True when a row was deleted.
bool deleteByLectureIdChapterNo(
    const db::Database &db, db::WriteTxn &txn, const QString &lectureId, std::int64_t chapterNo);

/// The summaries of a book, in id order.
std::vector<BookChapterSummaryEntity> ofLecture(const db::Database &db, const QString &lectureId);
/// Deletes the summaries of a book; returns how many went.
std::int64_t deleteOfLecture(const db::Database &db, db::WriteTxn &txn, const QString &lectureId);

} // namespace BookChapterSummaryQueries

} // namespace tavoni
