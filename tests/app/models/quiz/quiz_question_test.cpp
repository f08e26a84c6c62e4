/*
 * Checks that quiz questions read correctly from two JSON forms and that a wrong answer takes its
 * index from a question. The server form is read together with the type of its set and forgives
 * many odd fields by leaving them unset or turning them into text. The local form is written with
 * fixed keys and read back strictly, so a question must survive the round trip unchanged. Tables
 * of small JSON texts go through one helper and are compared field by field.
 */
#include "app/models/quiz/quiz_question.h"
#include "app/models/quiz/wrong_answer.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace tavoni {
namespace {

// The text is wrapped in brackets because a JSON document holds an array or object at the top, so
// a bare 3 could not be parsed alone. Malformed text gives an undefined value.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

TEST(QuizQuestionFromServer, ReadsTheCorrectChoiceOnlyFromAnAnswerItCanPlace)
{
    const char *fourOptions = R"("options":["가","나","다","라"])";
    struct Case
    {
        QByteArray item;
        const char *setType;
        std::optional<qint64> correct;
    };
    // In a multiple set the letter is trimmed, read without regard to case and counted from A, so
    // " b " gives 1. E would be 4, past the last of four options, and without options no letter
    // has a place. An ox set needs no options: o is 0 and x is 1. A short question gets no index
    // even when its letter would fit.
    const Case cases[] = {
        { QByteArray(R"({"answer":" b ",)") + fourOptions + "}", "multiple", 1 },
        { QByteArray(R"({"answer":"E",)") + fourOptions + "}", "multiple", std::nullopt },
        { QByteArray(R"({"answer":"AB",)") + fourOptions + "}", "multiple", std::nullopt },
        { R"({"answer":"A"})", "multiple", std::nullopt },
        { R"({"answer":"x"})", "ox", 1 },
        { R"({"answer":" o"})", "ox", 0 },
        { R"({"answer":"0"})", "ox", std::nullopt },
        { R"({"answer":"A","options":["가"]})", "short", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        const QuizQuestion read = quizQuestionFromServer(json(c.item), QString::fromLatin1(c.setType));
        EXPECT_EQ(read.correctAnswer, c.correct);
    }
    // The model answer stays as the server wrote it.
    EXPECT_EQ(
        quizQuestionFromServer(json(R"({"answer":" b "})"), QStringLiteral("multiple")).answer, QStringLiteral(" b "));
}

TEST(QuizQuestionFromServer, KeepsOnlyItemNumbersOfOneOrMore)
{
    // Text is not converted, so "3" counts as no number just as 0 and -1 do.
    const struct
    {
        const char *item;
        std::optional<qint64> itemNo;
    } cases[] = {
        { R"({"item_no":0})", std::nullopt },
        { R"({"item_no":-1})", std::nullopt },
        { R"({"item_no":"3"})", std::nullopt },
        { R"({"item_no":3})", 3 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        const QuizQuestion read = quizQuestionFromServer(json(c.item), QStringLiteral("ox"));
        EXPECT_EQ(read.itemNo, c.itemNo);
        // Without a number the zero-based place decides: place 4 becomes 5. A stored 3 wins over
        // the place.
        EXPECT_EQ(read.itemNoAt(4), c.itemNo.value_or(5));
    }
}

TEST(QuizQuestionFromServer, TakesTheSetTypeOnlyWhenTheItemHasNone)
{
    EXPECT_EQ(quizQuestionFromServer(json("{}"), QStringLiteral("ox")).type, QStringLiteral("ox"));
    EXPECT_EQ(quizQuestionFromServer(json(R"({"type":"short"})"), QStringLiteral("ox")).type, QStringLiteral("short"));
}

TEST(QuizQuestionFromServer, RefusesOnlyANonObjectAndAnAttemptWithoutABooleanResult)
{
    EXPECT_THROW(quizQuestionFromServer(json("3"), QStringLiteral("ox")), std::exception);
    EXPECT_THROW(
        quizQuestionFromServer(json(R"({"attempt":{"is_correct":"true"}})"), QStringLiteral("ox")), std::exception);
    // Other mistyped fields do not throw: a text id becomes 0, numbers become text, and options
    // that are no list are left unset.
    const QuizQuestion odd = quizQuestionFromServer(
        json(R"({"id":"7","question":12,"options":"가","attempt":{"is_correct":false,"user_answer":1}})"),
        QStringLiteral("ox"));
    EXPECT_EQ(odd.id, 0);
    EXPECT_EQ(odd.question, QStringLiteral("12"));
    EXPECT_EQ(odd.options, std::nullopt);
    EXPECT_EQ(odd.lastCorrect, false);
    EXPECT_EQ(odd.lastAnswer, QStringLiteral("1"));
}

TEST(QuizQuestionLocalForm, WritesTheFixedKeysInOrderAndReadsBackEqual)
{
    QuizQuestion bare { 12, QStringLiteral("ox"), QStringLiteral("핵은 소기관이다."), std::nullopt, 0,
        QStringLiteral("O"), QString(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt };
    // Comparing bytes pins the key order. Unset options are written as null, while the five other
    // unset fields are left out.
    EXPECT_EQ(bare.toJsonText(),
        QByteArray(R"({"id":12,"type":"ox","question":"핵은 소기관이다.","options":null,"correctAnswer":0,)"
                   R"("answer":"O","explanation":""})"));
    EXPECT_EQ(QuizQuestion::fromJson(bare.toJson()), bare);

    // A false result must still be written, since what counts is whether it is set.
    QuizQuestion full = bare.copyWithAttempt(false, QStringLiteral("1"));
    full.options = QStringList { QStringLiteral("O"), QStringLiteral("X") };
    full.itemNo = 2;
    full.sourceSubtopic = QStringLiteral("염색체");
    full.sourceMajor = QStringLiteral("유전");
    EXPECT_EQ(full.toJsonText(),
        QByteArray(R"({"id":12,"type":"ox","question":"핵은 소기관이다.","options":["O","X"],"correctAnswer":0,)"
                   R"("answer":"O","explanation":"","item_no":2,"source_subtopic":"염색체","source_major":"유전",)"
                   R"("last_correct":false,"last_answer":"1"})"));
    EXPECT_EQ(QuizQuestion::fromJson(full.toJson()), full);
}

TEST(QuizQuestionLocalForm, FallsBackToTheServerSpellingAndRefusesAMissingId)
{
    EXPECT_EQ(
        QuizQuestion::fromJson(json(R"({"id":1,"type":"multiple","question":"q","correct_answer":2})")).correctAnswer,
        2);
    EXPECT_EQ(QuizQuestion::fromJson(json(R"({"id":1,"type":"ox","question":"q","item_no":0})")).itemNo, std::nullopt);
    // Unlike the server reader, this one throws on a bad id or on options that are no list.
    for (const char *bad : { R"({"type":"ox","question":"q"})", R"({"id":1.5,"type":"ox","question":"q"})",
             R"({"id":1,"question":"q"})", R"({"id":1,"type":"ox","question":"q","options":"O"})" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(QuizQuestion::fromJson(json(bad)), std::exception);
    }
}

TEST(WrongAnswerAt, IndexesByItemNumberElseByPlace)
{
    // Item number 2 becomes index 1; without one the given place, 4, is kept.
    QuizQuestion numbered;
    numbered.itemNo = 2;
    EXPECT_EQ(WrongAnswer::at(QStringLiteral("L1"), 4, numbered, QStringLiteral("qs"), std::nullopt).questionIndex, 1);
    EXPECT_EQ(
        WrongAnswer::at(QStringLiteral("L1"), 4, QuizQuestion {}, QStringLiteral("qs"), std::nullopt).questionIndex, 4);
}

} // namespace
} // namespace tavoni
