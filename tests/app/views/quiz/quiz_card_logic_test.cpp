/*
 * Pins down what a quiz card shows by asking QuizCardLogic directly, without any view. itemOf
 * builds a question, the logic is made from it, and the tests ask for its option rows, answer box,
 * explanation, foot and note link. Whether the answer side is open, and which option was chosen,
 * are arguments and not state of the logic. The exception is takeSubmission, which remembers in
 * the object that an answer has gone through.
 */
#include "app/views/quiz/quiz_card_logic.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// The three options are set for each type, O/X included. The O/X cases below still expect two
// rows, so those rows can't come from question.options.
QuizSolveItem itemOf(const QString &type, std::optional<qint64> correct, std::optional<QString> answer = std::nullopt,
    QString explanation = QString())
{
    QuizSolveItem item;
    item.sessionKey = QStringLiteral("qs_1");
    item.question.type = type;
    item.question.question = QStringLiteral("질문");
    item.question.options = QStringList { QStringLiteral("가"), QStringLiteral("나"), QStringLiteral("다") };
    item.question.correctAnswer = correct;
    item.question.answer = std::move(answer);
    item.question.explanation = std::move(explanation);
    return item;
}

/// The looks of the options in order: "." plain, "R" right, "W" wrong; "*" after a chosen one.
QString looksOf(const QList<QuizOptionRow> &rows)
{
    QString looks;
    for (const QuizOptionRow &row : rows) {
        // Right is tested before wrong, and the star follows the letter: a right first row and a
        // wrong, chosen second one read "RW*".
        looks += row.look == QuizOptionLook::right ? u'R' : row.look == QuizOptionLook::wrong ? u'W' : u'.';
        if (row.chosen)
            looks += u'*';
    }
    return looks;
}

TEST(QuizCardLogic, OptionsShowTheRightOneGreenAndAWrongChoiceRedOnceTheAnswerSideOpens)
{
    struct Case
    {
        const char *name;
        QString type;
        std::optional<qint64> correct;
        bool expanded;
        std::optional<QString> selected;
        QString looks;
        bool tappable;
    };
    // `correct` is an index from 0, while `selected` is such an index as text. With correct 2 and
    // selected "0" the first row is wrong and chosen, the second stays plain and the third is
    // right, hence "W*.R".
    const Case cases[] = {
        { "closed O/X", "ox", 0, false, std::nullopt, "..", true },
        { "O/X, the right one tapped", "ox", 0, true, "0", "R*.", false },
        { "O/X, the wrong one tapped", "ox", 0, true, "1", "RW*", false },
        { "multiple choice, a wrong one tapped", "multiple", 2, true, "0", "W*.R", false },
        { "multiple choice, the right one tapped", "multiple", 2, true, "2", "..R*", false },
        // Without a known right option the question is graded by the user: its options are only read.
        { "no right option", "multiple", std::nullopt, false, std::nullopt, "...", false },
        { "no right option, opened", "ox", std::nullopt, true, std::nullopt, "..", false },
    };
    for (const Case &c : cases) {
        const QuizCardLogic logic(itemOf(c.type, c.correct));
        const QList<QuizOptionRow> rows = logic.options(c.expanded, c.selected);
        EXPECT_EQ(looksOf(rows), c.looks) << c.name;
        for (const QuizOptionRow &row : rows)
            EXPECT_EQ(row.tappable, c.tappable) << c.name;
    }
    EXPECT_EQ(QuizCardLogic(itemOf("ox", 0)).options(false, std::nullopt).first().label, QStringLiteral("O"));
    // A multiple-choice question may come without options; it then has no rows, even though
    // correctAnswer points at one.
    QuizSolveItem noOptions = itemOf("multiple", 1);
    noOptions.question.options.reset();
    EXPECT_TRUE(QuizCardLogic(noOptions).options(false, std::nullopt).isEmpty());
}

TEST(QuizCardLogic, WhatOpensWithTheAnswerSideAndWhatClosesTheCard)
{
    struct Case
    {
        const char *name;
        QuizSolveItem item;
        bool expanded;
        QuizAnswerBox box;
        bool explanation;
        QuizCardFoot foot;
    };
    // An O/X question with a known right option gets no answer box, as its rows already show the
    // answer; without one, its answer goes to the model box. Texts are judged after trimming, so "
    // " counts as no answer. A closed card with neither answer nor explanation skips the reveal
    // step and goes straight to grading.
    const Case cases[] = {
        { "O/X closed", itemOf("ox", 1, "X", "설명"), false, QuizAnswerBox::none, false, QuizCardFoot::none },
        { "O/X open", itemOf("ox", 1, "X", "설명"), true, QuizAnswerBox::none, true, QuizCardFoot::none },
        { "qna closed", itemOf("qna", std::nullopt, "답"), false, QuizAnswerBox::none, false, QuizCardFoot::reveal },
        { "qna open", itemOf("qna", std::nullopt, " 답 "), true, QuizAnswerBox::model, false, QuizCardFoot::grade },
        { "short open", itemOf("short", std::nullopt, "답"), true, QuizAnswerBox::correct, false, QuizCardFoot::grade },
        { "short, blank answer, an explanation", itemOf("short", std::nullopt, "  ", "설명"), false,
            QuizAnswerBox::none, false, QuizCardFoot::reveal },
        { "short, blank answer, opened", itemOf("short", std::nullopt, "  ", "설명"), true, QuizAnswerBox::none, true,
            QuizCardFoot::grade },
        { "nothing to reveal", itemOf("qna", std::nullopt, std::nullopt, "   "), false, QuizAnswerBox::none, false,
            QuizCardFoot::grade },
        { "explanation of spaces", itemOf("qna", std::nullopt, "답", "   "), true, QuizAnswerBox::model, false,
            QuizCardFoot::grade },
        { "O/X without a right option", itemOf("ox", std::nullopt, "O?"), false, QuizAnswerBox::none, false,
            QuizCardFoot::reveal },
        { "O/X without a right option, opened", itemOf("ox", std::nullopt, "O?"), true, QuizAnswerBox::model, false,
            QuizCardFoot::grade },
    };
    for (const Case &c : cases) {
        const QuizCardLogic logic(c.item);
        EXPECT_EQ(logic.answerBox(c.expanded), c.box) << c.name;
        EXPECT_EQ(logic.showsExplanation(c.expanded), c.explanation) << c.name;
        EXPECT_EQ(logic.foot(c.expanded), c.foot) << c.name;
    }
    // The spaces are gone from the text itself, not just ignored in the check for a blank answer.
    EXPECT_EQ(QuizCardLogic(itemOf("qna", std::nullopt, " 답 ")).answerText(), QStringLiteral("답"));
}

TEST(QuizCardLogic, TheWayToTheNotesNeedsASourceAndAnOpenAnswerSide)
{
    QuizSolveItem sourced = itemOf("ox", 0);
    // The subtopic alone is enough of a source; sourceMajor stays unset here.
    sourced.question.sourceSubtopic = QStringLiteral("소주제");
    EXPECT_TRUE(QuizCardLogic(sourced).showsNoteLink(true));
    EXPECT_FALSE(QuizCardLogic(sourced).showsNoteLink(false));
    EXPECT_FALSE(QuizCardLogic(itemOf("ox", 0)).showsNoteLink(true));
}

TEST(QuizCardLogic, ACardLetsOneAnswerThrough)
{
    // takeSubmission changes the object, so one logic has to serve a card for its whole visit.
    // Building a new one for each tap would let a second answer through.
    QuizCardLogic logic(itemOf("ox", 0));
    EXPECT_TRUE(logic.takeSubmission());
    EXPECT_FALSE(logic.takeSubmission());
    EXPECT_TRUE(QuizCardLogic(itemOf("ox", 0)).takeSubmission()) << "a new card for the next visit";
}

} // namespace
} // namespace tavoni
