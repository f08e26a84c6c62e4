#pragma once

#include "platform/db/condition.h"
#include "platform/db/database.h"
#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QLatin1String>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavoni {

/// One start of playback of a lecture's audio, kept until it has been reported and has aged out.
struct AudioPlayEventEntity
{
    std::int64_t id = db::kAutoId;
    /// The server task id of the lecture.
    db::Required<QString> taskId;
    db::Required<time::Instant> playedAt;
    /// kPlaySourceLocal or kPlaySourceStream.
    db::Required<QString> source;
    std::int64_t playedDurationSeconds = 0;
    bool sentToServer = false;

    static const db::Schema<AudioPlayEventEntity> &schema();
};

inline constexpr QLatin1String kPlaySourceLocal("local");
inline constexpr QLatin1String kPlaySourceStream("stream");

namespace AudioPlayEventQueries {

db::Condition<AudioPlayEventEntity> sentToServerEqualTo(bool sentToServer);
/// Strictly before the instant.
db::Condition<AudioPlayEventEntity> playedAtLessThan(time::Instant instant);
/// Strictly after the instant.
db::Condition<AudioPlayEventEntity> playedAtGreaterThan(time::Instant instant);
db::Condition<AudioPlayEventEntity> taskIdEqualTo(const QString &taskId);

/// The events with this delivery mark, oldest first by id, at most `limit` of them.
std::vector<AudioPlayEventEntity> withSentMark(const db::Database &db, bool sentToServer, std::int64_t limit);

/// Delivered events that started strictly before the cut-off: due for deletion. Undelivered ones never are.
std::vector<AudioPlayEventEntity> sentBefore(const db::Database &db, time::Instant cutoff);

/// Whether playback of the lecture started strictly after the instant.
bool playedAfter(const db::Database &db, const QString &taskId, time::Instant since);

/// Deletes every event of a lecture; returns how many went.
std::int64_t deleteOfTask(const db::Database &db, db::WriteTxn &txn, const QString &taskId);

} // namespace AudioPlayEventQueries

} // namespace tavoni
