/*
 * Checks how script segments are read from JSON and which word is current at a given time. A list
 * reader turns each item into a segment, leaves out what it cannot read and counts the drops in a
 * ledger by site and scope. Reading one segment directly throws instead, with a message that names
 * the field. The time lookup then works on the word times of a segment already built.
 */
#include "app/core/api_response_validator.h"
#include "app/core/list_parse_ledger.h"
#include "app/models/script_segment.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

using tavoni::ListParseSite;
using tavoni::ScriptSegment;
using tavoni::WordTimestamp;
constexpr std::nullopt_t none = std::nullopt;

// Text that is not a JSON array gives an empty list.
QVariantList jsonList(const char *json)
{
    return QJsonDocument::fromJson(json).toVariant().toList();
}

TEST(ScriptSegmentReading, ReadsFieldsAndCountsBadWordsUnderTheScript)
{
    // Ten words, two of them unreadable; one segment whose id is written as a floating-point number.
    const QVariantList script = jsonList(R"([
        {"id": 3.0, "start": 1.5, "end": 4, "text": "가 나 다 라 마 바 사 아", "words": [
            {"word": "가", "start": 1.5, "end": 1.8}, {"word": "나", "start": 1.8, "end": 2.0},
            {"word": "다", "start": 2, "end": 2.2}, {"word": 7, "start": 2.2, "end": 2.4},
            {"word": "라", "start": 2.4, "end": 2.6}, {"word": "마", "start": 2.6, "end": 2.8},
            {"word": "바", "start": 2.8}, {"word": "사", "start": 3.0, "end": 3.2},
            {"word": "아", "start": 3.2, "end": 3.4}, {"word": "자", "start": 3.4, "end": 4}]},
        {"id": 4, "start": 4, "end": 5, "text": "끝", "words": null}
    ])");
    tavoni::ListParseLedger ledger;
    const QList<ScriptSegment> segments = tavoni::readScriptSegments(ledger, script, QStringLiteral("lecture-1"));

    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0].id, 3);
    EXPECT_EQ(segments[0].start, 1.5);
    EXPECT_EQ(segments[0].end, 4.0);
    // Ten less two: one word is a number and "바" has no end. Neither makes the segment fail.
    EXPECT_EQ(segments[0].words.size(), 8);
    EXPECT_EQ(segments[0].words[2], (WordTimestamp { QStringLiteral("다"), 2.0, 2.2 }));
    // A null word list reads as empty and adds no drop.
    EXPECT_TRUE(segments[1].words.isEmpty());
    EXPECT_EQ(ledger.droppedFor(ListParseSite::scriptWords, QStringLiteral("lecture-1")), 2);
    // Both segments were kept, so this 2 comes from the words alone.
    EXPECT_EQ(ledger.droppedFor(ListParseSite::scriptSegments, QStringLiteral("lecture-1")), 2)
        << "word drops count toward the script";
    // Drops are kept by scope, so asking without one does not find them.
    EXPECT_EQ(ledger.droppedFor(ListParseSite::scriptWords), 0);
}

TEST(ScriptSegmentReading, MistypedFieldsFailTheSegment)
{
    const struct
    {
        const char *name;
        const char *json;
        const char *message;
    } cases[] = {
        { "start as a text", R"({"id": 1, "start": "0", "end": 1, "text": "가"})",
            "ScriptSegment: \"start\" 타입 불일치 (expected: num, got: String)" },
        { "words as a map", R"({"id": 1, "start": 0, "end": 1, "text": "가", "words": {"word": "가"}})",
            "ScriptSegment: \"words\" 타입 불일치 (expected: List, got: Map)" },
        { "no end", R"({"id": 1, "start": 0, "text": "가"})", "ScriptSegment: 필수 필드 \"end\" 누락" },
        { "text as a number", R"({"id": 1, "start": 0, "end": 1, "text": 5})",
            "ScriptSegment: \"text\" 타입 불일치 (expected: String, got: int)" },
    };
    for (const auto &c : cases) {
        // A new ledger for each case lets the count below start from zero.
        tavoni::ListParseLedger ledger;
        const QVariant json = QJsonDocument::fromJson(c.json).toVariant();
        try {
            // The same JSON is read twice: here the exception must carry the exact message, while
            // the list reader below must swallow it, return no segment and count one drop.
            ScriptSegment::fromJson(ledger, json);
            ADD_FAILURE() << c.name << ": read without failing";
        } catch (const tavoni::ApiValidationException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.name;
        }
        const QList<ScriptSegment> read = tavoni::readScriptSegments(ledger, { json }, QStringLiteral("l"));
        EXPECT_TRUE(read.isEmpty()) << c.name;
        EXPECT_EQ(ledger.droppedFor(ListParseSite::scriptSegments, QStringLiteral("l")), 1) << c.name;
    }
}

// Half a second of silence lies between words, from 1.5 to 2 and from 2.5 to 3, which gives times
// that belong to no word.
ScriptSegment threeWords()
{
    return { 0, 1.0, 3.5, QStringLiteral("가 나 다"),
        { { QStringLiteral("가"), 1.0, 1.5 }, { QStringLiteral("나"), 2.0, 2.5 },
            { QStringLiteral("다"), 3.0, 3.5 } } };
}

TEST(WordAtTime, FollowsTheLastStartedWordUntilASecondAfterTheEnd)
{
    // A word stays current until the next one starts. The last word ends at 3.5, so 4.5 is the
    // final time that still finds it and 4.51 finds nothing.
    const struct
    {
        double seconds;
        std::optional<int> expected;
    } cases[] = {
        { 0.99, none }, // before the first word
        { 1.0, 0 },
        { 1.7, 0 }, // between two words: the earlier one
        { 2.0, 1 },
        { 3.2, 2 },
        { 4.5, 2 }, // a second after the last word has ended
        { 4.51, none },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tavoni::wordIndexAtTime(threeWords(), c.seconds), c.expected) << c.seconds;

    ScriptSegment silent = threeWords();
    // Without words there is no index, though 2.0 lies within the segment.
    silent.words.clear();
    EXPECT_EQ(tavoni::wordIndexAtTime(silent, 2.0), none);
}

} // namespace
