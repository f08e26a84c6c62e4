/*
 * Checks who grades an answer: isSelfGradedQuizType goes by the type alone, while isSelfGraded
 * also looks at whether a right answer is known.
 */
#include "app/models/quiz/quiz_grading.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(QuizGrading, TheUserGradesAnswersOfTheirOwnKindsAndOptionsWithoutAKnownRightOne)
{
    struct Case
    {
        const char *type;
        std::optional<qint64> correct;
        bool byType;
        // A missing answer turns "ox" and "multiple" over to the user, but not an unknown or empty
        // type. A right answer of 0 is a known one, so presence must be tested and not the value.
        bool selfGraded;
    };
    const Case cases[] = {
        { "qna", std::nullopt, true, true },
        { "short", std::nullopt, true, true },
        { "ox", 0, false, false },
        { "multiple", 2, false, false },
        // The server's answer could not be placed: grading taps would mark every one wrong.
        { "ox", std::nullopt, false, true },
        { "multiple", std::nullopt, false, true },
        { "essay", std::nullopt, false, false },
        { "", std::nullopt, false, false },
    };
    for (const Case &c : cases) {
        QuizQuestion question;
        question.type = QString::fromLatin1(c.type);
        question.correctAnswer = c.correct;
        EXPECT_EQ(isSelfGradedQuizType(question.type), c.byType) << c.type;
        EXPECT_EQ(isSelfGraded(question), c.selfGraded) << c.type << " " << c.correct.has_value();
    }
}

} // namespace
} // namespace tavoni
