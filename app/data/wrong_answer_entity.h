#pragma once

#include "platform/db/condition.h"
#include "platform/db/database.h"
#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavoni {

/// A question the user answered wrongly. The quiz copy keeps one note per `quizSessionId` and `questionIndex`;
/// the database does not enforce it.
struct WrongAnswerEntity
{
    std::int64_t id = db::kAutoId;
    db::Required<QString> lectureId;
    /// The set's server id, else its application id.
    db::Required<QString> quizSessionId;
    /// Zero-based number of the question in its set.
    db::Required<std::int64_t> questionIndex;
    /// One question object as JSON.
    db::Required<QString> questionJson;
    db::Required<QString> userAnswer;
    std::optional<time::Instant> createdAt;

    static const db::Schema<WrongAnswerEntity> &schema();
};

namespace WrongAnswerQueries {

db::Condition<WrongAnswerEntity> lectureIdEqualTo(const QString &lectureId);
db::Condition<WrongAnswerEntity> quizSessionIdEqualTo(const QString &quizSessionId);
db::Condition<WrongAnswerEntity> questionIndexEqualTo(std::int64_t questionIndex);

/// The notes of a lecture in reading order: those without `createdAt` first, then oldest first, ties by id.
std::vector<WrongAnswerEntity> ofLecture(const db::Database &db, const QString &lectureId);

/// The note of one question, or none.
std::optional<WrongAnswerEntity> ofQuestion(
    const db::Database &db, const QString &quizSessionId, std::int64_t questionIndex);

/// Which of the lectures have notes; an empty list asks nothing.
QSet<QString> lecturesWithNotes(const db::Database &db, const QStringList &lectureIds);

} // namespace WrongAnswerQueries

} // namespace tavoni
