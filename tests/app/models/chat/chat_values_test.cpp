/*
 * Checks the small value types around a chat, such as conversations, sources, scopes and message
 * numbers. Most tests feed parsed JSON to a static reader and compare the result, and several send
 * the value back through toJson to see that storing it loses nothing. How strict reading is
 * depends on the type: an unreadable conversation throws, an unreadable scope comes back unset,
 * and a bad source or missing lecture is left out of its list. The tests share no state, so their
 * order does not matter.
 */
#include "app/models/chat/chat_conversation.h"
#include "app/models/chat/chat_keys.h"
#include "app/models/chat/chat_missing_lecture.h"
#include "app/models/chat/chat_scope.h"
#include "app/models/chat/chat_source.h"
#include "app/models/chat/server_message_number.h"
#include "app/models/chat/unified_chat_view.h"
#include "platform/time/iso8601.h"
#include "tests/support/parsed_json.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <limits>
#include <optional>

namespace tavoni {
namespace {

// Shorthand for an expected instant. It dereferences the parse result, so it takes only text that
// parseIso can read.
time::Instant at(const char *iso)
{
    return *time::parseIso(QString::fromUtf8(iso));
}

// Values are converted where a reading exists: message_count 3.9 is truncated to 3 and the number
// 2 in lecture_ids becomes "2". A null title becomes an empty text instead of vanishing, so
// lectureTitles keeps its two entries.
TEST(ChatConversationFromServerJson, ReadsEachFieldWithItsFallbacks)
{
    const ChatConversation full
        = ChatConversation::fromServerJson(test::parsedJson(R"({"id":"c1","title":"세포","updated_at":
        "2026-04-02T03:04:05Z","message_count":3.9,"lecture_ids":["l1",2],"lecture_titles":["하나",null],
        "pinned":true,"purge_at":"2026-05-02T00:00:00Z","kind":"lecture"})"));
    EXPECT_EQ(full.id, QStringLiteral("c1"));
    EXPECT_EQ(full.title, QStringLiteral("세포"));
    EXPECT_EQ(full.updatedAt, at("2026-04-02T03:04:05Z"));
    EXPECT_EQ(full.messageCount, 3);
    EXPECT_EQ(full.lectureIds, (QStringList { "l1", "2" }));
    EXPECT_EQ(full.lectureTitles, (QStringList { "하나", "" }));
    EXPECT_TRUE(full.pinned);
    EXPECT_EQ(full.purgeAt, at("2026-05-02T00:00:00Z"));
    EXPECT_EQ(full.lectureId(), QStringLiteral("l1"));

    // These wrong types do not fail the conversation: "pinned" as text is not true, a single text
    // is not a list of ids, and a purge time given as a number reads as none. A missing kind means
    // "lecture", yet lectureId() is unset because the id list is empty.
    const ChatConversation bare = ChatConversation::fromServerJson(
        test::parsedJson(R"({"id":"c2","updated_at":"2026-04-02T03:04:05Z","pinned":"true",
            "lecture_ids":"l1","purge_at":5})"));
    EXPECT_EQ(bare.title, QString());
    EXPECT_EQ(bare.messageCount, 0);
    EXPECT_FALSE(bare.pinned);
    EXPECT_TRUE(bare.lectureIds.isEmpty());
    EXPECT_EQ(bare.purgeAt, std::nullopt);
    EXPECT_EQ(bare.kind, QStringLiteral("lecture"));
    EXPECT_EQ(bare.lectureId(), std::nullopt);
}

// Both conversations carry the same id list, so the kind alone decides whether lectureId() yields
// one. The match is case-sensitive, and "UNIFIED" falls back to "lecture".
TEST(ChatConversationFromServerJson, OnlyTheExactWordUnifiedMakesAUnifiedChatWithoutLecture)
{
    const ChatConversation unified = ChatConversation::fromServerJson(test::parsedJson(
        R"({"id":"c","updated_at":"2026-04-02T03:04:05Z","kind":"unified","lecture_ids":["l1"],"scope":{"kind":"all"}})"));
    EXPECT_EQ(unified.kind, QStringLiteral("unified"));
    EXPECT_EQ(unified.lectureId(), std::nullopt);
    EXPECT_EQ(unified.scope, ChatScope::all());

    const ChatConversation shouted = ChatConversation::fromServerJson(
        test::parsedJson(R"({"id":"c","updated_at":"2026-04-02T03:04:05Z","kind":"UNIFIED","lecture_ids":["l1"]})"));
    EXPECT_EQ(shouted.kind, QStringLiteral("lecture"));
    EXPECT_EQ(shouted.lectureId(), QStringLiteral("l1"));
}

// One such fault makes the whole conversation unreadable. A purge_at text that is no time fails,
// unlike the number 5 above, which reads as none. The counts 1e300 and -9223372036854775809e3 are
// valid JSON numbers outside the range of qint64; casting such a double would be undefined
// behaviour, so they have to fail instead.
TEST(ChatConversationFromServerJson, UnreadableConversationsFail)
{
    const char *cases[] = {
        R"({"id":"c"})",
        R"({"updated_at":"2026-04-02T03:04:05Z"})",
        R"({"id":1,"updated_at":"2026-04-02T03:04:05Z"})",
        R"({"id":"c","updated_at":"soon"})",
        R"({"id":"c","updated_at":"2026-04-02T03:04:05Z","purge_at":"later"})",
        R"({"id":"c","updated_at":"2026-04-02T03:04:05Z","title":5})",
        R"({"id":"c","updated_at":"2026-04-02T03:04:05Z","message_count":"3"})",
        R"({"id":"c","updated_at":"2026-04-02T03:04:05Z","message_count":1e300})",
        R"({"id":"c","updated_at":"2026-04-02T03:04:05Z","message_count":-9223372036854775809e3})",
        R"(["c"])",
    };
    // Any exception type passes here, so the class and the message are not pinned down by this
    // test.
    for (const char *c : cases)
        EXPECT_ANY_THROW(ChatConversation::fromServerJson(test::parsedJson(c))) << c;
}

// The prefix must stand at the very start and be followed by ASCII digits alone, so a sign, a
// blank, a trailing letter and the non-ASCII digit ٣ give no number. The largest value that fits
// is 2^63 - 1, which is 9223372036854775807; one more overflows and gives none.
TEST(ServerMessageNumber, OnlyMsgAndDecimalDigitsThatFitAreANumber)
{
    const struct
    {
        std::optional<QString> id;
        std::optional<qint64> expected;
    } cases[] = {
        { QStringLiteral("msg_12"), 12 },
        { QStringLiteral("msg_0"), 0 },
        { QStringLiteral("msg_9223372036854775807"), std::numeric_limits<qint64>::max() },
        { QStringLiteral("msg_9223372036854775808"), std::nullopt },
        { QStringLiteral("msg_99999999999999999999"), std::nullopt },
        { QStringLiteral("12"), std::nullopt },
        { QStringLiteral("x_msg_5"), std::nullopt },
        { QStringLiteral("msg_"), std::nullopt },
        { QStringLiteral("msg_-3"), std::nullopt },
        { QStringLiteral("msg_+3"), std::nullopt },
        { QStringLiteral("msg_ 3"), std::nullopt },
        { QStringLiteral("msg_3a"), std::nullopt },
        { QStringLiteral("msg_٣"), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(serverMessageNumber(c.id), c.expected) << c.id.value_or(QStringLiteral("(none)")).toStdString();
}

// Without a numeric rank there is no source, while the other fields fall back singly. Fractions
// are truncated: rank 2.7 gives 2 and last_page 3.5 gives 3. A start of 0 is kept but -5 is
// dropped; page 1 is kept but 0 is dropped. "BOOK" reads as "note" because the match is
// case-sensitive.
TEST(ChatSourceFromJson, KeepsEachFieldOnlyWhenItMakesSense)
{
    const struct
    {
        const char *json;
        std::optional<ChatSource> expected;
    } cases[] = {
        { R"({"rank":"1"})", std::nullopt },
        { R"({"lecture_id":"l"})", std::nullopt },
        { R"([1])", std::nullopt },
        { R"({"rank":2.7})", ChatSource { .rank = 2 } },
        { R"({"rank":1,"start_seconds":-5,"first_page":0,"last_page":0,"source_kind":"BOOK"})",
            ChatSource { .sourceKind = "note", .rank = 1 } },
        { R"({"rank":1,"start_seconds":0,"first_page":1,"last_page":3.5,"source_kind":"book"})",
            ChatSource { .sourceKind = "book", .firstPage = 1, .lastPage = 3, .rank = 1, .startSeconds = 0 } },
        { R"({"rank":1,"lecture_id":"","lecture_title":"세포","section_title":4,"subtopic_title":"막",
              "printed_label":"xii"})",
            ChatSource { .printedLabel = "xii", .rank = 1, .lectureTitle = "세포", .subtopicTitle = "막" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChatSource::fromJson(test::parsedJson(c.json)), c.expected) << c.json;
}

// Dropping the middle entry does not renumber the others, so the ranks stay 1 and 3 at positions 0
// and 1. A lone object is not taken as a list of one.
TEST(ChatSourceFromJson, ASourceWithATextRankIsLeftOutOfTheList)
{
    const QList<ChatSource> sources = parseChatSources(test::parsedJson(R"([{"rank":1},{"rank":"2"},{"rank":3}])"));
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0].rank, 1);
    EXPECT_EQ(sources[1].rank, 3);
    EXPECT_TRUE(parseChatSources(test::parsedJson(R"({"rank":1})")).isEmpty());
}

TEST(ChatSourceToJson, ReadsBackEqualWithEveryKeyPresent)
{
    // Two extremes: just a rank, and every field set. The zeros in rank and startSeconds matter,
    // because a test for truth instead of presence would lose them.
    const ChatSource sources[] = {
        ChatSource { .rank = 0 },
        ChatSource { .sourceKind = "book",
            .firstPage = 3,
            .lastPage = 4,
            .printedLabel = "iv",
            .rank = 7,
            .lectureId = "l",
            .lectureTitle = "t",
            .sectionTitle = "s",
            .subtopicTitle = "u",
            .startSeconds = 0 },
    };
    for (const ChatSource &source : sources) {
        const QJsonObject stored = source.toJson();
        // Unset fields are written as well, so even the source with just a rank has all ten keys.
        EXPECT_EQ(stored.size(), 10);
        EXPECT_EQ(ChatSource::fromJson(stored.toVariantMap()), source);
        EXPECT_EQ(ChatSource::fromJson(QJsonDocument(stored).toJson()), std::nullopt) << "text is no object";
        // Takes the whole way through storage: written as text, parsed again and turned into a
        // variant. The numbers have been through text by then and must still compare equal.
        EXPECT_EQ(ChatSource::fromJson(QJsonDocument::fromJson(QJsonDocument(stored).toJson()).toVariant()), source);
    }
}

// A label needs firstPage and a printed label that is not blank after trimming. It shows the
// printed label, not the page number: page 3 printed as " 12 " gives "p.12".
TEST(ChatSourceLabels, PageAndStartLabels)
{
    EXPECT_EQ((ChatSource { .firstPage = 3, .printedLabel = " 12 " }).pageLabel(), QStringLiteral("p.12"));
    EXPECT_EQ((ChatSource { .printedLabel = "12" }).pageLabel(), std::nullopt);
    EXPECT_EQ((ChatSource { .firstPage = 3, .printedLabel = "  " }).pageLabel(), std::nullopt);
    EXPECT_EQ((ChatSource { .startSeconds = 307 }).startLabel(), QStringLiteral("05:07"));
}

// There is no hour part, so the minutes run on past 99: 7540 is 125 times 60 plus 40 and gives
// "125:40". A negative or unset time gives no text.
TEST(FormatSourceTime, MinutesAndSecondsPadded)
{
    const struct
    {
        std::optional<qint64> seconds;
        std::optional<QString> expected;
    } cases[] = {
        { 0, QStringLiteral("00:00") },
        { 59, QStringLiteral("00:59") },
        { 60, QStringLiteral("01:00") },
        { 307, QStringLiteral("05:07") },
        { 7540, QStringLiteral("125:40") },
        { -1, std::nullopt },
        { std::nullopt, std::nullopt },
    };
    // An unset value is printed as -999, since -1 is itself one of the cases.
    for (const auto &c : cases)
        EXPECT_EQ(formatSourceTime(c.seconds), c.expected) << c.seconds.value_or(-999);
}

// A title of the wrong type becomes empty and the entry stays, as with "b". An empty id, a missing
// id and the bare text "c" each cost the entry.
TEST(ChatMissingLectureFromJson, NeedsALectureId)
{
    EXPECT_EQ(parseMissingLectures(test::parsedJson(R"([{"lecture_id":"a","title":"세포"},{"lecture_id":"b","title":3},
        {"lecture_id":""},{"title":"x"},"c"])")),
        (QList<ChatMissingLecture> { { "a", "세포" }, { "b", "" } }));
    const ChatMissingLecture lecture { "a", "세포" };
    EXPECT_EQ(ChatMissingLecture::fromJson(lecture.toJson().toVariantMap()), lecture);
}

// For "all" a folder in the JSON is ignored. An empty folder id or name counts as absent, so that
// case equals folder(std::nullopt). The kind must match exactly: "ALL" and "lecture" give no
// scope.
TEST(ChatScopeJson, TheThreeFormsAndTheirStoredAndRequestKeys)
{
    const struct
    {
        const char *json;
        std::optional<ChatScope> expected;
        // QJsonObject returns its keys sorted, so these lists have to be in alphabetical order.
        QStringList storedKeys;
    } cases[] = {
        { R"({"kind":"all","folder_id":"f","folder_name":"n"})", ChatScope::all(), { "folder_id", "kind" } },
        { R"({"kind":"folder"})", ChatScope::folder(std::nullopt), { "folder_id", "kind" } },
        { R"({"kind":"folder","folder_id":"","folder_name":""})", ChatScope::folder(std::nullopt),
            { "folder_id", "kind" } },
        { R"({"kind":"folder","folder_id":"f"})", ChatScope::folder("f"), { "folder_id", "kind" } },
        { R"({"kind":"folder","folder_id":"f","folder_name":"생물"})", ChatScope::folder("f", "생물"),
            { "folder_id", "folder_name", "kind" } },
        { R"({"kind":"lecture","folder_id":"f"})", std::nullopt, {} },
        { R"({"kind":"ALL"})", std::nullopt, {} },
        { R"({})", std::nullopt, {} },
        { R"("all")", std::nullopt, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const std::optional<ChatScope> scope = ChatScope::fromJson(test::parsedJson(c.json));
        EXPECT_EQ(scope, c.expected);
        // A refused input has no scope to store, and the lines below dereference it.
        if (!scope)
            continue;
        const QJsonObject stored = scope->toJson();
        EXPECT_EQ(stored.keys(), c.storedKeys);
        // For a missing key value() returns undefined, for which isNull() is false. The check
        // therefore also proves that folder_id is written as an explicit null when there is no
        // folder.
        EXPECT_TRUE(stored.value(QStringLiteral("folder_id")).isNull() == !scope->folderId);
        EXPECT_EQ(ChatScope::fromJson(stored.toVariantMap()), scope);
        // The request form leaves out folder_name even where the stored form has it.
        EXPECT_EQ(scope->toRequestJson().keys(), (QStringList { "folder_id", "kind" }));
    }
}

// The name takes part, so the same folder with and without a name makes two different scopes.
// folder(std::nullopt) and all() both lack an id and are told apart by kind.
TEST(ChatScopeEquality, NeedsKindFolderAndName)
{
    EXPECT_EQ(ChatScope::folder("f", "n"), ChatScope::folder("f", "n"));
    EXPECT_NE(ChatScope::folder("f", "n"), ChatScope::folder("f"));
    EXPECT_NE(ChatScope::folder("f"), ChatScope::folder("g"));
    EXPECT_NE(ChatScope::folder(std::nullopt), ChatScope::all());
}

// For the key "@unified" the conversation id becomes the name under which drops are counted; a
// lecture key is used as it is and the conversation id is ignored.
TEST(ChatKeys, TheUnifiedKeyCountsHistoryDropsUnderTheConversation)
{
    EXPECT_TRUE(isUnifiedChatKey(QStringLiteral("@unified")));
    EXPECT_FALSE(isUnifiedChatKey(QStringLiteral("lecture")));
    EXPECT_EQ(chatHistoryDropScope(QStringLiteral("@unified"), QStringLiteral("conv")), QStringLiteral("conv"));
    EXPECT_EQ(chatHistoryDropScope(QStringLiteral("lecture"), QStringLiteral("conv")), QStringLiteral("lecture"));
}

// Each copy starts from the view it is called on, so changes add up over several calls: the second
// copy sets gone and still has the scope chosen in the first.
TEST(UnifiedChatViewCopyWith, AFieldNotGivenStays)
{
    const UnifiedChatView view = UnifiedChatView {}.copyWith({ .isStreaming = true, .chosenScope = ChatScope::all() });
    EXPECT_TRUE(view.isStreaming);
    EXPECT_EQ(view.chosenScope, ChatScope::all());
    const UnifiedChatView next = view.copyWith({ .gone = true });
    EXPECT_TRUE(next.isStreaming);
    EXPECT_EQ(next.chosenScope, ChatScope::all());
    EXPECT_TRUE(next.gone);
    EXPECT_EQ(UnifiedChatView {}.copyWith({}), UnifiedChatView {});
}

} // namespace
} // namespace tavoni
