#pragma once

#include "app/data/quiz_session_entity.h"
#include "app/data/self_check_attempt_entity.h"
#include "app/data/wrong_answer_entity.h"
#include "app/models/quiz/quiz_session.h"
#include "app/models/quiz/self_check_attempt.h"
#include "app/models/quiz/wrong_answer.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tavoni::QuizRows {

// The rows of the three quiz collections and the quiz values they hold. A row that no longer converts throws
// FormatError; the readers leave it out and count it.

QuizSessionEntity sessionRow(const QuizSession &set);
QuizSession sessionOf(const QuizSessionEntity &row);
/// The questions as stored: a JSON array of local question objects, none for no questions.
std::optional<QString> questionsJson(const QList<QuizQuestion> &questions);
QList<QuizQuestion> questionsOf(const std::optional<QString> &json);
/// The key sets, attempts and notes are matched by: the server id, else the local id.
QString sessionKey(const QuizSessionEntity &row);

WrongAnswer wrongAnswerOf(const WrongAnswerEntity &row);
/// The note key the offline queue's overlay uses too: the set key, "/" and the question index.
QString noteKey(const WrongAnswerEntity &row);

SelfCheckAttempt attemptOf(const SelfCheckAttemptEntity &row);

// What a watch compares: the fields a reader sees, row by row as JSON text, so a change of an attempt's times
// alone tells nothing.
QByteArray signatureOf(const std::vector<QuizSessionEntity> &rows);
QByteArray signatureOf(const std::vector<WrongAnswerEntity> &rows);
QByteArray signatureOf(const std::vector<SelfCheckAttemptEntity> &rows);

} // namespace tavoni::QuizRows
