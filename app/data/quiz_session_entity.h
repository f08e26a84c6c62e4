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

/// One quiz set of a lecture with its questions. The quiz copy matches it with a server item by
/// `serverSessionId`, or by `sessionId` when that is none.
struct QuizSessionEntity
{
    std::int64_t id = db::kAutoId;
    db::Required<QString> sessionId;
    std::optional<QString> serverSessionId;
    db::Required<QString> lectureId;
    db::Required<QString> title;
    /// "ox", "multiple", "qna" or "short"; kept as received, so a type this build does not know survives.
    db::Required<QString> quizType;
    db::Required<QString> difficulty;
    /// kQuizStatusReady in every stored row.
    db::Required<QString> status;
    db::Required<time::Instant> createdAt;
    /// JSON list of the question objects; none when the set has no questions (jsonArrayOrNone).
    std::optional<QString> questionsJson;
    std::optional<std::int64_t> correctCount;

    static const db::Schema<QuizSessionEntity> &schema();
};

/// A set still being generated lives only in memory, so every stored set is ready.
inline constexpr QLatin1String kQuizStatusReady("ready");

namespace QuizSessionQueries {

db::Condition<QuizSessionEntity> lectureIdEqualTo(const QString &lectureId);

/// The quiz sets of a lecture, oldest first.
std::vector<QuizSessionEntity> ofLecture(const db::Database &db, const QString &lectureId);

} // namespace QuizSessionQueries

} // namespace tavoni
