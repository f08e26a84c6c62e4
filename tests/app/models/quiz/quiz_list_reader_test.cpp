/*
 * Checks how quiz lists and self-check attempts are read from JSON. The server list is read
 * leniently: a bad entry or item is left out and counted in a ledger under its lecture id. The
 * bundled sample list is strict and throws as a whole. The remaining tests fix the keys that tie
 * an attempt to its question, and the fields an attempt cannot do without.
 */
#include "app/core/list_parse_ledger.h"
#include "app/models/quiz/quiz_list_reader.h"
#include "app/models/quiz/self_check_attempt.h"
#include "app/models/quiz/self_check_keys.h"
#include "app/services/library/sample_lecture_service.h"
#include "platform/time/iso8601.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace tavoni {
namespace {

// A fixed time handed to the reader, so a set without a creation time can be compared exactly.
const time::Instant now = *time::parseIso(QStringLiteral("2026-03-02T00:00:00Z"));

// Text that is not valid JSON, or not an array, gives an empty array without an error, so a typo
// in a literal shows up as missing entries.
QJsonArray list(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

QStringList titlesOf(const QList<QuizSession> &sets)
{
    QStringList titles;
    for (const QuizSession &set : sets)
        titles.append(set.title);
    return titles;
}

TEST(ServerQuizList, NumbersEachTypeInListOrderEvenThroughADroppedEntry)
{
    ListParseLedger ledger;
    const ParsedList<QuizSession> read
        = parseServerQuizSessions(ledger, QStringLiteral("L1"), list(R"([{"session":{"id":"a","quiz_type":"multiple"}},
                 {"session":{"quiz_type":"multiple"}},
                 {"session":{"id":"c","quiz_type":"ox","created_at":"2026-03-01T09:30:00.000Z","correct_count":3}},
                 {"session":{"id":"d"}}])"),
            now);
    // Numbers count by type over the whole list. The second entry has no id and is dropped, but it
    // still uses up number 2 of its type; the last has no type, counts as multiple choice and so
    // becomes #3. The "ox" set has its own count and is #1.
    EXPECT_EQ(titlesOf(read.items),
        (QStringList {
            QStringLiteral("객관식 퀴즈 #1"), QStringLiteral("OX 퀴즈 #1"), QStringLiteral("객관식 퀴즈 #3") }));
    EXPECT_EQ(read.dropped, 1);
    // The ledger keeps the same count under the list's site and the lecture id, apart from the
    // returned value.
    EXPECT_EQ(ledger.droppedFor(ListParseSite::quizSessions, QStringLiteral("L1")), 1);
    const QuizSession &ox = read.items.at(1);
    EXPECT_EQ(ox.serverSessionId, QStringLiteral("c"));
    EXPECT_EQ(ox.key(), QStringLiteral("c"));
    EXPECT_EQ(ox.correctCount, 3);
    EXPECT_EQ(ox.createdAt, *time::parseIso(QStringLiteral("2026-03-01T09:30:00Z")));
    // With no created_at the set takes the time passed in; the next line shows the default
    // difficulty.
    EXPECT_EQ(read.items.at(0).createdAt, now);
    EXPECT_EQ(read.items.at(0).difficulty, QStringLiteral("medium"));
    EXPECT_TRUE(read.items.at(0).items.isEmpty());
}

TEST(ServerQuizList, DropsAnEntryWhoseFieldsHaveTheWrongType)
{
    // A field that is present must have the right type, even where leaving it out would be
    // accepted. A count must be a whole number, so both "3" and 1.5 cost the entry.
    for (const char *bad : { R"([{"session":{"id":7}}])", R"([{"session":"s"}])", R"([3])",
             R"([{"session":{"id":"a","quiz_type":1}}])", R"([{"session":{"id":"a","difficulty":true}}])",
             R"([{"session":{"id":"a","created_at":5}}])", R"([{"session":{"id":"a"},"items":{}}])",
             R"([{"session":{"id":"a","correct_count":"3"}}])", R"([{"session":{"id":"a","correct_count":1.5}}])" }) {
        SCOPED_TRACE(bad);
        // A new ledger for each row, so no count carries over from the one before.
        ListParseLedger ledger;
        EXPECT_EQ(parseServerQuizSessions(ledger, QStringLiteral("L1"), list(bad), now).dropped, 1);
    }
}

TEST(ServerQuizList, ABadItemLeavesOnlyItsOwnSet)
{
    ListParseLedger ledger;
    const ParsedList<QuizSession> read
        = parseServerQuizSessions(ledger, QStringLiteral("L1"), list(R"([{"session":{"id":"a","quiz_type":"ox"},
                  "items":[{"id":1,"answer":"O"},"bad",{"id":3,"attempt":{"is_correct":"no"}},{"id":4}]}])"),
            now);
    ASSERT_EQ(read.items.size(), 1);
    // Counts dropped sets, and the set survived. The two lost items, the bare string and the one
    // whose is_correct is text, appear in the ledger alone.
    EXPECT_EQ(read.dropped, 0);
    ASSERT_EQ(read.items.at(0).items.size(), 2);
    EXPECT_EQ(read.items.at(0).items.at(1).id, 4);
    // The item names no type and takes the one of its set.
    EXPECT_EQ(read.items.at(0).items.at(0).type, QStringLiteral("ox"));
    EXPECT_EQ(ledger.droppedFor(ListParseSite::quizSessions, QStringLiteral("L1")), 2);
}

TEST(SampleQuizList, ReadsTheBundledAssetAndFailsWholeOnABadEntry)
{
    const QList<QuizSession> sample
        = parseSampleQuizSessions(QStringLiteral("sample_lecture"), SampleLectureService::readSampleQuizzes());
    ASSERT_FALSE(sample.isEmpty());
    EXPECT_EQ(sample.at(0).id, QStringLiteral("sample_quiz_ox"));
    EXPECT_EQ(sample.at(0).serverSessionId, std::nullopt);
    EXPECT_EQ(sample.at(0).title, QStringLiteral("OX 퀴즈 #1"));
    // The expected time is built as local midnight, so the check holds in whatever time zone the
    // test runs.
    EXPECT_EQ(
        sample.at(0).createdAt.millis(), QDateTime(QDate(2026, 2, 19), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch());

    // An item that is not an object would cost the server list just that item; here it makes the
    // whole read throw.
    const QList<QJsonObject> bad { QJsonObject {
        { QStringLiteral("session"), QJsonObject {} }, { QStringLiteral("items"), QJsonArray { 3 } } } };
    EXPECT_THROW(parseSampleQuizSessions(QStringLiteral("sample_lecture"), bad), std::exception);
}

TEST(SelfCheckKeys, MatchTheKeysOtherClientsDerive)
{
    // The first three questions differ in white space alone, so they share one key, and repeats
    // get "-2" and "-3" in list order. Reordering equal questions would therefore move their saved
    // attempts. These literals must not be adjusted to fit a code change, since other clients
    // derive the same keys.
    EXPECT_EQ(selfCheckKeys({ QStringLiteral("세포막의 기능은?"), QStringLiteral("  세포막의\t\t기능은? "),
                  QString::fromUtf8("세포막의\u3000기능은?"), QString(), QStringLiteral("미토콘드리아의 역할은?") }),
        (QStringList { QStringLiteral("b30b293dd45f"), QStringLiteral("b30b293dd45f-2"),
            QStringLiteral("b30b293dd45f-3"), QStringLiteral("da39a3ee5e6b"), QStringLiteral("ec35fe729f6a") }));
    // U+FEFF and U+0085 fall away at the ends, and the run of U+00A0 and U+2028 becomes one plain
    // space.
    EXPECT_EQ(normalizedSelfCheckText(QString::fromUtf8("\uFEFF a\u00A0\u2028b \u0085")), QStringLiteral("a b"));
}

TEST(SelfCheckAttemptFromJson, RequiresTheKeyAndTheResult)
{
    const SelfCheckAttempt read = SelfCheckAttempt::fromJson(QJsonDocument::fromJson(
        R"({"check_key":"k","is_correct":true,"user_answer":"알았다","updated_at":"2026-03-01T09:32:00.000Z"})")
                                                                 .object());
    EXPECT_EQ(read,
        (SelfCheckAttempt { QStringLiteral("k"), true, QStringLiteral("알았다"),
            time::parseIso(QStringLiteral("2026-03-01T09:32:00Z")) }));
    // A date that cannot be read gives no time and does not throw, unlike the key and the result
    // below.
    EXPECT_EQ(SelfCheckAttempt::fromJson(
                  QJsonDocument::fromJson(R"({"check_key":"k","is_correct":false,"updated_at":"어제"})").object())
                  .updatedAt,
        std::nullopt);
    for (const char *bad : { R"({"is_correct":true})", R"({"check_key":"k","is_correct":"true"})" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(SelfCheckAttempt::fromJson(QJsonDocument::fromJson(bad).object()), std::exception);
    }
}

} // namespace
} // namespace tavoni
