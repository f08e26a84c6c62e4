#pragma once

#include "platform/db/condition.h"
#include "platform/db/database.h"
#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavoni {

/// Which self-check items of a lecture the user has ticked: one row per lecture; storing another row for the
/// lecture takes the place of the stored one.
struct StudyCheckEntity
{
    std::int64_t id = db::kAutoId;
    db::Required<QString> lectureId;
    /// Indices into the lecture's self-check list: ascending without repeats when written on the device, as
    /// received when taken from the server.
    QList<qint64> checkedIndices;
    /// The newest server stamp, sent as the base of the next save; none until the server has reported one.
    std::optional<time::Instant> updatedAt;

    /// A new row (id still to be assigned) holding its own copy of the indices.
    static StudyCheckEntity of(
        const QString &lectureId, const QList<qint64> &indices, std::optional<time::Instant> updatedAt);

    static const db::Schema<StudyCheckEntity> &schema();
};

namespace StudyCheckQueries {

db::Condition<StudyCheckEntity> lectureIdEqualTo(const QString &lectureId);

/// The row of a lecture, or none.
std::optional<StudyCheckEntity> ofLecture(const db::Database &db, const QString &lectureId);

/// Deletes the row of a lecture; returns how many rows went.
std::int64_t deleteOfLecture(const db::Database &db, db::WriteTxn &txn, const QString &lectureId);

} // namespace StudyCheckQueries

} // namespace tavoni
