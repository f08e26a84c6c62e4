/*
 * Checks how the raw QVariant a dialog closes with becomes a typed answer, and when typed text may
 * be submitted. A dismissed dialog gives an invalid QVariant, which must read as "no" or as no
 * text.
 */
#include "app/widgets/dialog_answers.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(DialogAnswersTest, OnlyAnExplicitConfirmationConfirms)
{
    EXPECT_TRUE(confirmAnswer(true));
    EXPECT_FALSE(confirmAnswer(false));
    EXPECT_FALSE(confirmAnswer(QVariant())) << "dismissed by the barrier or Escape";
    // QVariant itself would convert both this string and the number 1 to true, so the answer has
    // to depend on the stored type and not on toBool().
    EXPECT_FALSE(confirmAnswer(QStringLiteral("true"))) << "a value of another kind is no confirmation";
    EXPECT_FALSE(confirmAnswer(1));
}

TEST(DialogAnswersTest, TextAnswersAreTrimmedAndBlankOnesAreNone)
{
    EXPECT_EQ(textInputAnswer(QStringLiteral("  강의 제목 ")), QStringLiteral("강의 제목"));
    EXPECT_EQ(textInputAnswer(QStringLiteral("\t\n ")), std::nullopt);
    EXPECT_EQ(textInputAnswer(QString()), std::nullopt);
    EXPECT_EQ(textInputAnswer(QVariant()), std::nullopt) << "cancelled or dismissed";
    EXPECT_EQ(textInputAnswer(true), std::nullopt);
}

TEST(DialogAnswersTest, SubmittingNeedsMoreThanWhiteSpace)
{
    EXPECT_FALSE(canSubmitText(QString()));
    EXPECT_FALSE(canSubmitText(QStringLiteral("   ")));
    EXPECT_FALSE(canSubmitText(QStringLiteral("\u3000"))) << "an ideographic space is white space too";
    EXPECT_TRUE(canSubmitText(QStringLiteral(" a ")));
}

} // namespace
} // namespace tavoni
