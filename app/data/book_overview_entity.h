#pragma once

#include "platform/db/database.h"
#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tavoni {

/// The overview of a book, one row per lecture; storing another row for the lecture takes the place of the
/// stored one. A row whose `partsJson` is empty counts as no stored overview.
struct BookOverviewEntity
{
    std::int64_t id = db::kAutoId;
    db::Required<QString> lectureId;
    /// The lead text, markdown.
    db::Required<QString> leadMd;
    /// JSON list of key-point parts, one object per chapter ("chapter_no", "heading", "md").
    db::Required<QString> partsJson;
    /// JSON list of self-check items ("chapter_no", "q", "a").
    db::Required<QString> selfCheckJson;
    std::optional<time::Instant> updatedAt;
    /// The newest chapter stamp of the chapter list the overview was fetched against.
    std::optional<time::Instant> chaptersStamp;

    static const db::Schema<BookOverviewEntity> &schema();
};

namespace BookOverviewQueries {

std::optional<BookOverviewEntity> getByLectureId(const db::Database &db, const QString &lectureId);
/// True when a row was deleted.
bool deleteByLectureId(const db::Database &db, db::WriteTxn &txn, const QString &lectureId);

} // namespace BookOverviewQueries

} // namespace tavoni
