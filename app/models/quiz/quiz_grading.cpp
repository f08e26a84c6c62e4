/*
 * Decides who grades a question, from its kind and, for "ox" and "multiple", from whether a
 * correct choice is present.
 */
#include "app/models/quiz/quiz_grading.h"

namespace tavoni {

bool isSelfGradedQuizType(const QString &type)
{
    return type == u"qna" || type == u"short";
}

bool isSelfGraded(const QuizQuestion &question)
{
    if (isSelfGradedQuizType(question.type))
        return true;
    // A kind outside the four named here gives false, even without a correct choice.
    const bool gradedByOption = question.type == u"ox" || question.type == u"multiple";
    return gradedByOption && !question.correctAnswer;
}

} // namespace tavoni
