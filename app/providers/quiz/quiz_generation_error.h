#pragma once

#include <QString>

#include <exception>

namespace tavoni {

/// What the user is told when a set could not be generated, by the failure: the missing AI-processing consent, the
/// lecture not ready (404, or a 409 other than the cap of questions), too many requests (429), a server fault
/// (500 and above), anything else (time-outs, failures without an answer, parse and database failures).
QString quizGenerationError(const std::exception_ptr &failure);

/// The set came back without one readable question.
inline const QString quizNoQuestionsText = QStringLiteral("퀴즈 문항을 만들지 못했어요. 잠시 후 다시 시도해주세요.");

} // namespace tavoni
