#pragma once

#include <QString>

#include <exception>

namespace tavoni {

/// True exactly for the backend's refusal of a new quiz set because the lecture's questions are used up: an HTTP
/// request failure with a response of status 409 whose body is an object with "error" = "QUIZ_CAP_REACHED". The
/// screens then show the cap notice instead of an error.
bool isQuizCapReached(const std::exception_ptr &failure);
bool isQuizCapReached(const std::exception &failure);

/// What the user is told when a set could not be generated, by the failure: the missing AI-processing consent, the
/// lecture not ready (404, or a 409 other than the cap of questions), too many requests (429), a server fault
/// (500 and above), anything else (time-outs, failures without an answer, parse and database failures).
QString quizGenerationError(const std::exception_ptr &failure);

/// The set came back without one readable question.
inline const QString quizNoQuestionsText = QStringLiteral("퀴즈 문항을 만들지 못했어요. 잠시 후 다시 시도해주세요.");

} // namespace tavoni
