#pragma once

#include "app/models/quiz/quiz_question.h"

#include <QString>

namespace tavoni {

/// Question kinds whose answer the user grades: the model answer is revealed and the user says whether they knew
/// it ("qna", "short").
bool isSelfGradedQuizType(const QString &type);

/// Whether the user grades this question. Besides the self-graded kinds, an O/X or multiple-choice question whose
/// correct option could not be read is graded by the user: graded on the device it would count every tap as
/// wrong and file a wrong-answer note for it.
bool isSelfGraded(const QuizQuestion &question);

} // namespace tavoni
