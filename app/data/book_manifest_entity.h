#pragma once

#include "platform/db/database.h"
#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tavoni {

/// The chapter list of a book, one row per lecture; storing another row for the lecture takes the place of the
/// stored one.
struct BookManifestEntity
{
    std::int64_t id = db::kAutoId;
    db::Required<QString> lectureId;
    /// The chapter list as one JSON object ("version", "pages", "chapters"); see readJsonObject.
    db::Required<QString> manifestJson;
    /// The book's revision stamp as the lecture list showed it when the chapter list was fetched.
    std::optional<time::Instant> listStamp;

    static const db::Schema<BookManifestEntity> &schema();
};

namespace BookManifestQueries {

std::optional<BookManifestEntity> getByLectureId(const db::Database &db, const QString &lectureId);
/// True when a row was deleted.
bool deleteByLectureId(const db::Database &db, db::WriteTxn &txn, const QString &lectureId);

} // namespace BookManifestQueries

} // namespace tavoni
