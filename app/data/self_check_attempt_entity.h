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

/// The user's latest answer to one self-check question of a lecture: one row per lecture and `checkKey`; storing
/// another row for the pair takes the place of the stored one.
struct SelfCheckAttemptEntity
{
    std::int64_t id = db::kAutoId;
    db::Required<QString> lectureId;
    db::Required<QString> checkKey;
    /// The user's own verdict on the answer.
    db::Required<bool> isCorrect;
    std::optional<QString> userAnswer;
    /// The server's stamp of the attempt.
    std::optional<time::Instant> updatedAt;
    /// When this device last recorded an answer; none on rows taken from a server list.
    std::optional<time::Instant> localAt;

    static const db::Schema<SelfCheckAttemptEntity> &schema();
};

namespace SelfCheckAttemptQueries {

db::Condition<SelfCheckAttemptEntity> lectureIdEqualTo(const QString &lectureId);
db::Condition<SelfCheckAttemptEntity> checkKeyEqualTo(const QString &checkKey);

/// The attempts of a lecture, in id order.
std::vector<SelfCheckAttemptEntity> ofLecture(const db::Database &db, const QString &lectureId);

/// The attempt of one question of a lecture, or none.
std::optional<SelfCheckAttemptEntity> ofQuestion(
    const db::Database &db, const QString &lectureId, const QString &checkKey);

} // namespace SelfCheckAttemptQueries

} // namespace tavoni
