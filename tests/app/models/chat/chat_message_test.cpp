/*
 * Pins down how server JSON becomes a chat row and how rows are later copied, classified and
 * searched. The first tests send parsed JSON through ChatMessage::fromServerJson with a fixed
 * fallback time and compare the resulting fields. The later ones build rows by hand with
 * question() and answer(), set the few fields a rule depends on, and ask the row or a free
 * function for its verdict. An unset optional is often a case of its own: a row without delivery
 * or generation still gets classified. The tests share nothing but the constant readAt.
 */
#include "app/core/list_parse.h"
#include "app/models/chat/chat_message.h"
#include "app/models/chat/chat_time.h"
#include "app/models/chat/chat_turn_column.h"
#include "platform/time/iso8601.h"
#include "tests/support/parsed_json.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace tavoni {
namespace {

// Fallback for createdAt, handed to every fromServerJson call here. The optional is dereferenced
// at static initialisation, before a test runs, so the text must be one that parseIso reads. Its
// date differs from the dates in the JSON, so a result shows whether the row's own time or the
// fallback was used.
const time::Instant readAt = *time::parseIso(QStringLiteral("2026-05-01T12:00:00Z"));

// Builds the smallest row that counts as a question, with generation left unset. Passing
// std::nullopt gives a row without a delivery state, which columnOf treats like Sent.
ChatMessage question(std::optional<ChatDelivery> delivery)
{
    ChatMessage row;
    row.role = QStringLiteral("user");
    row.delivery = delivery;
    return row;
}

// Counterpart of question() for the other side of a turn. The role matters as much as the states:
// columnOf, lastQuestionScope and suggestionsAtTheEnd all tell the two kinds of row apart by it.
ChatMessage answer(std::optional<ChatGeneration> generation)
{
    ChatMessage row;
    row.role = QStringLiteral("assistant");
    row.generation = generation;
    return row;
}

// Missing or unusable fields fall back one by one instead of failing the row: the role to "user",
// the content to empty text, the time to readAt. Of the reasons tried, "length", "error" and
// "aborted" survive, while "stop" and the number 7 become no reason.
TEST(ChatMessageFromServerJson, FillsMissingFieldsAndKeepsOnlyServerFinishReasons)
{
    const struct
    {
        const char *row;
        QString role;
        QString content;
        std::optional<QString> finishReason;
        // Compared as an instant, so an offset is resolved first: 12:04:05+09:00 less nine hours
        // is 03:04:05Z, the same value that the row before it writes with Z.
        time::Instant createdAt;
    } cases[] = {
        { R"({"id":"msg_1"})", "user", "", std::nullopt, readAt },
        { R"({"role":"assistant","content":"답","finish_reason":"length","created_at":"2026-04-02T03:04:05Z"})",
            "assistant", "답", QStringLiteral("length"), *time::parseIso(u"2026-04-02T03:04:05Z") },
        { R"({"finish_reason":"error","created_at":"2026-04-02T12:04:05+09:00"})", "user", "", QStringLiteral("error"),
            *time::parseIso(u"2026-04-02T03:04:05Z") },
        { R"({"finish_reason":"aborted"})", "user", "", QStringLiteral("aborted"), readAt },
        // The device's own reason never comes from the server.
        { R"({"finish_reason":"local_incomplete"})", "user", "", std::nullopt, readAt },
        { R"({"finish_reason":"stop"})", "user", "", std::nullopt, readAt },
        { R"({"finish_reason":7})", "user", "", std::nullopt, readAt },
        // A time that does not read still leaves a readable row.
        { R"({"created_at":"어제"})", "user", "", std::nullopt, readAt },
        { R"({"created_at":12})", "user", "", std::nullopt, readAt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        const ChatMessage row = ChatMessage::fromServerJson(test::parsedJson(c.row), readAt);
        EXPECT_EQ(row.role, c.role);
        EXPECT_EQ(row.content, c.content);
        EXPECT_EQ(row.finishReason, c.finishReason);
        EXPECT_EQ(row.createdAt, c.createdAt);
        // Parsing leaves attempt at 0 and both states unset in every case, even where the server
        // gave a reason such as "error".
        EXPECT_EQ(row.attempt, 0);
        EXPECT_EQ(row.delivery, std::nullopt);
        EXPECT_EQ(row.generation, std::nullopt);
    }
}

// The lists are filtered item by item, so one unusable entry does not cost the row. The source
// with the text rank "2" and the missing lecture without an id are left out; of the suggestions,
// the first is trimmed and the empty one disappears.
TEST(ChatMessageFromServerJson, ReadsTheAnswersExtras)
{
    const ChatMessage row
        = ChatMessage::fromServerJson(test::parsedJson(R"({"id":"msg_9","role":"assistant","content":"x",
        "client_message_id":"c1","question_id":"msg_8","sources":[{"rank":1},{"rank":"2"}],
        "missing_lectures":[{"lecture_id":"l1","title":"세포"},{"title":"no id"}],
        "scope":{"kind":"folder","folder_id":"f","folder_name":"생물"},
        "suggested_questions":["  왜? ", ""]})"),
            readAt);
    EXPECT_EQ(row.id, QStringLiteral("msg_9"));
    EXPECT_EQ(row.clientId, QStringLiteral("c1"));
    EXPECT_EQ(row.questionId, QStringLiteral("msg_8"));
    // This has to be an ASSERT, because the next line indexes the list and would read out of range
    // if it were empty.
    ASSERT_EQ(row.sources.size(), 1);
    EXPECT_EQ(row.sources[0].rank, 1);
    EXPECT_EQ(row.missingLectures, (QList<ChatMissingLecture> { { "l1", "세포" } }));
    EXPECT_EQ(row.scope, ChatScope::folder(QStringLiteral("f"), QStringLiteral("생물")));
    EXPECT_EQ(row.suggestedQuestions, QStringList { QStringLiteral("왜?") });
}

TEST(ChatMessageFromServerJson, ATimeWithoutZoneIsThisDevicesWallClock)
{
    // The expected instant is built from the system time zone, not from a fixed UTC text, so the
    // test holds whatever zone the machine is in. At +09:00, for example, the wall time 03:04:05
    // is 18:04:05Z on the day before.
    const QDateTime wall(QDate(2026, 4, 2), QTime(3, 4, 5), QTimeZone::systemTimeZone());
    const ChatMessage row
        = ChatMessage::fromServerJson(test::parsedJson(R"({"created_at":"2026-04-02T03:04:05"})"), readAt);
    EXPECT_EQ(row.createdAt, time::Instant::fromMillis(wall.toMSecsSinceEpoch()));
}

// Eight entries go in and two come out. A value of the wrong type in id, role, content,
// client_message_id or question_id costs the row, and so does the bare text "row", which makes six
// drops. An explicit null id reads as unset, so the last row survives.
TEST(ChatMessageFromServerJson, ARowWithANonTextIdentityIsDroppedAndCountedAsChatHistory)
{
    const QVariantList rows
        = test::parsedJson(R"([{"id":"msg_1","content":"a"},{"id":5},{"role":true},{"content":["x"]},
        {"client_message_id":1},{"question_id":{}},"row",{"id":null,"content":"b"}])")
              .toList();
    // parseItems fills the ledger under a site and a scope name, and droppedFor must be asked with
    // the same pair to find the count.
    ListParseLedger ledger;
    const ParsedList<ChatMessage> parsed = parseItems(
        ledger, rows, [](const QVariant &row) { return ChatMessage::fromServerJson(row, readAt); },
        ListParseSite::chatHistory, QStringLiteral("lecture-1"));
    ASSERT_EQ(parsed.items.size(), 2);
    EXPECT_EQ(parsed.items[0].content, QStringLiteral("a"));
    EXPECT_EQ(parsed.items[1].id, std::nullopt);
    EXPECT_EQ(ledger.droppedFor(ListParseSite::chatHistory, QStringLiteral("lecture-1")), 6);
}

// The flag changes the result for "local_incomplete". The empty text, the upper-case "ERROR" and
// an invalid QVariant stay unset even with the flag on, so it does not loosen the check on other
// values.
TEST(ChatMessageNormalizeFinishReason, KeepsTheDevicesReasonOnlyWhenAllowed)
{
    const struct
    {
        QVariant value;
        bool allowLocal;
        std::optional<QString> expected;
    } cases[] = {
        { QStringLiteral("error"), false, QStringLiteral("error") },
        { QStringLiteral("length"), false, QStringLiteral("length") },
        { QStringLiteral("local_incomplete"), false, std::nullopt },
        { QStringLiteral("local_incomplete"), true, QStringLiteral("local_incomplete") },
        { QStringLiteral(""), true, std::nullopt },
        { QStringLiteral("ERROR"), true, std::nullopt },
        { QVariant(), true, std::nullopt },
    };
    for (const auto &c : cases) {
        // The value alone would not tell the two "local_incomplete" cases apart in a failure, so
        // the flag is added to the trace.
        SCOPED_TRACE(c.value.toString().toStdString() + (c.allowLocal ? " local" : ""));
        EXPECT_EQ(ChatMessage::normalizeFinishReason(c.value, c.allowLocal), c.expected);
    }
}

TEST(ChatMessageCopyWith, AnUnsetFieldKeepsItsValueAndTheClearFlagsWin)
{
    // The fields that the steps below keep, replace or clear all start out set, so that losing one
    // of them shows.
    ChatMessage row = answer(ChatGeneration::Streaming);
    row.content = QStringLiteral("부분");
    row.finishReason = QStringLiteral("error");
    row.notSentReason = ChatNotSentReason::Rate;
    row.clientId = QStringLiteral("c1");

    const ChatMessage kept = row.copyWith({});
    EXPECT_EQ(kept, row);

    // Designated initialisers have to follow the order in which the members are declared. The old
    // finish reason stays although the generation moves to Done, because copyWith does not derive
    // one field from another here.
    const ChatMessage changed = row.copyWith({ .content = QStringLiteral("전부"), .generation = ChatGeneration::Done });
    EXPECT_EQ(changed.content, QStringLiteral("전부"));
    EXPECT_EQ(changed.generation, ChatGeneration::Done);
    EXPECT_EQ(changed.finishReason, QStringLiteral("error"));
    EXPECT_EQ(changed.clientId, QStringLiteral("c1"));

    // An unset optional already means "keep", so erasing a field needs a flag of its own. With a
    // new value and the flag both given, "length" and Rejected are discarded and the fields end up
    // unset.
    const ChatMessage cleared = row.copyWith({ .finishReason = QStringLiteral("length"),
        .notSentReason = ChatNotSentReason::Rejected,
        .clearFinishReason = true,
        .clearNotSentReason = true });
    EXPECT_EQ(cleared.finishReason, std::nullopt);
    EXPECT_EQ(cleared.notSentReason, std::nullopt);
}

TEST(ChatMessageMayGrow, OnlyWhileWaitingStreamingOrFinishing)
{
    const struct
    {
        std::optional<ChatGeneration> generation;
        bool mayGrow;
    } cases[] = {
        { std::nullopt, false },
        { ChatGeneration::Waiting, true },
        { ChatGeneration::Streaming, true },
        { ChatGeneration::Finishing, true },
        { ChatGeneration::Done, false },
        { ChatGeneration::Incomplete, false },
        { ChatGeneration::Superseded, false },
    };
    // The generation is printed as its enum number, with -1 for an unset one.
    for (const auto &c : cases)
        EXPECT_EQ(answer(c.generation).mayGrow(), c.mayGrow) << (c.generation ? int(*c.generation) : -1);
}

// isCutOff counts the device's "local_incomplete" too, while isServerCutOff does not. "length" is
// a finish reason but no cut-off in either. The generation is the same in each case, so the
// differing verdicts come from the reason alone.
TEST(ChatMessageCutOff, TheDevicesReasonCutsOffButIsNotTheServers)
{
    const struct
    {
        std::optional<QString> reason;
        bool cutOff;
        bool serverCutOff;
    } cases[] = {
        { std::nullopt, false, false },
        { QStringLiteral("length"), false, false },
        { QStringLiteral("error"), true, true },
        { QStringLiteral("aborted"), true, true },
        { QStringLiteral("local_incomplete"), true, false },
    };
    for (const auto &c : cases) {
        ChatMessage row = answer(ChatGeneration::Done);
        row.finishReason = c.reason;
        EXPECT_EQ(row.isCutOff(), c.cutOff) << c.reason.value_or("none").toStdString();
        EXPECT_EQ(row.isServerCutOff(), c.serverCutOff) << c.reason.value_or("none").toStdString();
    }
}

// A question and its answer are read as one pair. Sending and Unconfirmed go with a Waiting
// answer, NotSent goes with no answer at all, and Sent goes with an answer that has started or
// ended. The other pairs listed have no column, for example Sent with Waiting.
TEST(ColumnOf, PlacesEveryPairOnTheGridOrNowhere)
{
    using D = ChatDelivery;
    using G = ChatGeneration;
    // Fills the generation slot where hasAnswer is false. No answer row is passed in those cases,
    // so columnOf does not see the value.
    const std::optional<G> noAnswer;
    const struct
    {
        std::optional<D> delivery;
        bool hasAnswer;
        std::optional<G> generation;
        std::optional<ChatTurnColumn> expected;
    } cases[] = {
        { D::Sending, true, G::Waiting, ChatTurnColumn::sending },
        { D::Sent, true, G::Streaming, ChatTurnColumn::streaming },
        { D::Sent, true, G::Finishing, ChatTurnColumn::finishing },
        { D::Unconfirmed, true, G::Waiting, ChatTurnColumn::checking },
        { D::NotSent, false, noAnswer, ChatTurnColumn::notSent },
        { D::Sent, true, G::Done, ChatTurnColumn::done },
        { D::Sent, true, G::Incomplete, ChatTurnColumn::incomplete },
        { D::Sent, true, G::Superseded, ChatTurnColumn::superseded },
        // None counts as sent, and an answer without generation as done.
        { std::nullopt, true, std::nullopt, ChatTurnColumn::done },
        { std::nullopt, true, G::Streaming, ChatTurnColumn::streaming },
        { D::Sent, true, std::nullopt, ChatTurnColumn::done },
        { std::nullopt, false, noAnswer, std::nullopt },
        { D::Unconfirmed, true, G::Streaming, std::nullopt },
        { D::NotSent, true, G::Waiting, std::nullopt },
        { D::Sending, false, noAnswer, std::nullopt },
        { D::Sent, true, G::Waiting, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.delivery ? int(*c.delivery) : -1) << '/' << c.hasAnswer << '/'
                                        << (c.generation ? int(*c.generation) : -1));
        const ChatMessage a = answer(c.generation);
        // A null pointer means that there is no answer row, which is not the same as an answer
        // whose generation is unset: next to a question without delivery, the first gives no
        // column and the second gives done.
        EXPECT_EQ(columnOf(question(c.delivery), c.hasAnswer ? &a : nullptr), c.expected);
    }
}

// The role of the first argument counts, not just its states. An answer row has no delivery, which
// would pass as sent, so without regard to the role the first pair would land in done.
TEST(ColumnOf, AnAnswerInTheQuestionsPlaceHasNoColumn)
{
    const ChatMessage a = answer(ChatGeneration::Done);
    EXPECT_EQ(columnOf(answer(ChatGeneration::Done), &a), std::nullopt);
    EXPECT_EQ(columnOf(answer(std::nullopt), nullptr), std::nullopt);
}

// Blanks are trimmed away before a text is judged empty, so "   " goes the same way as "". Entries
// that are not text, such as 3 and null, are skipped, and a value that is not a list gives an
// empty list.
TEST(ParseSuggestedQuestions, KeepsTrimmedTextsInOrder)
{
    EXPECT_EQ(parseSuggestedQuestions(test::parsedJson(R"(["  세포란? ", "", 3, "왜 그런가"])")),
        (QStringList { QStringLiteral("세포란?"), QStringLiteral("왜 그런가") }));
    EXPECT_EQ(parseSuggestedQuestions(QStringLiteral("세포란?")), QStringList());
    EXPECT_EQ(parseSuggestedQuestions(test::parsedJson(R"(["   ", null])")), QStringList());
}

TEST(LastQuestionScope, TakesTheLastQuestionThatHasOne)
{
    ChatMessage first = question(ChatDelivery::Sent);
    first.scope = ChatScope::all();
    ChatMessage second = question(ChatDelivery::Sent);
    second.scope = ChatScope::folder(QStringLiteral("f"));
    ChatMessage scopedAnswer = answer(ChatGeneration::Done);
    scopedAnswer.scope = ChatScope::folder(QStringLiteral("answer"));
    const ChatMessage unscoped = question(ChatDelivery::Sent);

    // Seen from the end, the answer is passed over despite its scope and the unscoped question is
    // passed over too. The result is therefore the second question's folder "f", not the first
    // one's all().
    EXPECT_EQ(lastQuestionScope({ first, second, unscoped, scopedAnswer }), ChatScope::folder(QStringLiteral("f")));
    // With no scoped question in the list the result is unset; an answer's scope is no substitute.
    EXPECT_EQ(lastQuestionScope({ unscoped, scopedAnswer }), std::nullopt);
}

TEST(SuggestionsAtTheEnd, OnlyAnAnswerThatCanNoLongerGrowOffersItsSuggestions)
{
    const QStringList offered { QStringLiteral("다음 질문") };
    const auto suggesting = [&](std::optional<ChatGeneration> generation) {
        ChatMessage row = answer(generation);
        row.suggestedQuestions = offered;
        return row;
    };
    // This question carries suggestions too, so the empty result of the last case comes from the
    // row being a question and not from a lack of texts.
    ChatMessage askedAfter = question(ChatDelivery::Sent);
    askedAfter.suggestedQuestions = offered;
    const struct
    {
        const char *name;
        QList<ChatMessage> rows;
        QStringList suggestions;
    } cases[] = {
        { "no rows", {}, {} },
        { "a done answer last", { question(ChatDelivery::Sent), suggesting(ChatGeneration::Done) }, offered },
        { "an answer without a generation counts as done", { suggesting(std::nullopt) }, offered },
        { "a streaming answer last", { suggesting(ChatGeneration::Streaming) }, {} },
        { "a question after the answer", { suggesting(ChatGeneration::Done), askedAfter }, {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(suggestionsAtTheEnd(c.rows), c.suggestions) << c.name;
}

TEST(EmptyAnswerTo, TakesTheQuestionsClientIdAndTimeAndNothingElse)
{
    // Content and attempt get values that differ from the defaults, so that copying either of them
    // into the answer would show.
    ChatMessage asked = question(ChatDelivery::Sending);
    asked.clientId = QStringLiteral("c1");
    asked.createdAt = readAt;
    asked.content = QStringLiteral("질문");
    asked.attempt = 2;

    const ChatMessage waiting = emptyAnswerTo(asked, ChatGeneration::Waiting);
    EXPECT_FALSE(waiting.isQuestion());
    EXPECT_EQ(waiting.clientId, asked.clientId);
    EXPECT_EQ(waiting.createdAt, readAt);
    EXPECT_EQ(waiting.content, QString());
    EXPECT_EQ(waiting.attempt, 0);
    EXPECT_EQ(waiting.generation, ChatGeneration::Waiting);
    // Without a second argument the generation stays unset, which columnOf and suggestionsAtTheEnd
    // treat like Done.
    EXPECT_EQ(emptyAnswerTo(asked).generation, std::nullopt);
}

} // namespace
} // namespace tavoni
