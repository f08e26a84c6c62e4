/*
 * Covers stored chat messages and conversations, from the text form of their states to the queries
 * and deletes that span both collections. States are kept as optional text, so there are tests for
 * writing the names, for reading them back with fallbacks, and for finding rows still in progress.
 * A message without a lecture id belongs to the unified chat, and one without a conversation id is
 * a legacy row of its lecture. Many tests rely on those two empty fields to place rows inside or
 * outside a query's reach.
 */
#include "tests/app/data/collections_fixture.h"

#include "app/data/embedded_json.h"

#include <QJsonArray>

namespace tavoni::test {
namespace {

using Message = ChatMessageEntity;
using Conversation = ChatConversationEntity;

// Passing no lecture id makes a unified chat row, and passing no conversation id a legacy one. The
// time is an offset in seconds, so a test can store rows in a different order from their age.
Message message(std::optional<QString> lectureId, std::optional<QString> conversationId, std::int64_t createdAt)
{
    Message row;
    row.lectureId = std::move(lectureId);
    row.conversationId = std::move(conversationId);
    row.role = QStringLiteral("user");
    row.content = QStringLiteral("질문");
    row.createdAt = at(createdAt);
    return row;
}

// A record without a lecture id belongs to the unified chat. Server flag and sync position keep
// their defaults unless the test sets them.
Conversation conversation(const QString &conversationId, std::optional<QString> lectureId)
{
    Conversation row;
    row.conversationId = conversationId;
    row.lectureId = std::move(lectureId);
    return row;
}

class ChatCollectionsTest : public CollectionsTest
{
};

TEST_F(ChatCollectionsTest, OpenFateRowsAreTheQuestionsAndAnswersStillUnderWay)
{
    struct Case
    {
        std::optional<QString> delivery;
        std::optional<QString> generation;
        bool open;
    };
    // Open are the deliveries "sending" and "unconfirmed" and the generations "streaming" and
    // "finishing". One open field is enough, as the last case shows with a delivery already sent.
    // Matching is exact, so "Sending" does not count, and "waiting" is not open either.
    const std::vector<Case> cases {
        { QStringLiteral("sending"), std::nullopt, true },
        { QStringLiteral("unconfirmed"), std::nullopt, true },
        { QStringLiteral("sent"), std::nullopt, false },
        { QStringLiteral("not_sent"), std::nullopt, false },
        { QStringLiteral("Sending"), std::nullopt, false },
        { std::nullopt, QStringLiteral("streaming"), true },
        { std::nullopt, QStringLiteral("finishing"), true },
        { std::nullopt, QStringLiteral("waiting"), false },
        { std::nullopt, QStringLiteral("done"), false },
        { std::nullopt, QStringLiteral("incomplete"), false },
        { std::nullopt, std::nullopt, false },
        { QStringLiteral("sent"), QStringLiteral("streaming"), true },
    };
    std::vector<std::int64_t> expected;
    for (const Case &c : cases) {
        // All rows share the same lecture, conversation and time, so only the two state fields can
        // decide whether a row is found.
        Message row = message(QStringLiteral("L1"), QStringLiteral("c1"), 0);
        row.delivery = c.delivery;
        row.generation = c.generation;
        const std::int64_t id = stored(row).id;
        // Ids are gathered in the order stored, and the comparison below expects the query to
        // return them in that order.
        if (c.open)
            expected.push_back(id);
    }

    EXPECT_EQ(idsOf(ChatMessageQueries::openFateRows(*database)), expected);
}

TEST_F(ChatCollectionsTest, StoredStatesReadBackWithTheirFallbacks)
{
    struct Case
    {
        std::optional<QString> stored;
        std::optional<ChatDelivery> delivery;
        std::optional<ChatGeneration> generation;
        std::optional<ChatNotSentReason> reason;
        std::optional<QString> finishReason;
    };
    // Every stored text is run through all four readers, so one row also shows what a reader does
    // with another reader's names. No value stays none, but unrecognised text falls back to Sent
    // for delivery and Done for generation. The reason and finish reason have no such fallback and
    // become none. "NOT_SENT" is unrecognised because matching respects case.
    const std::vector<Case> cases {
        { std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { QString(), ChatDelivery::Sent, ChatGeneration::Done, std::nullopt, std::nullopt },
        { QStringLiteral("gibberish"), ChatDelivery::Sent, ChatGeneration::Done, std::nullopt, std::nullopt },
        { QStringLiteral("NOT_SENT"), ChatDelivery::Sent, ChatGeneration::Done, std::nullopt, std::nullopt },
        { QStringLiteral("not_sent"), ChatDelivery::NotSent, ChatGeneration::Done, std::nullopt, std::nullopt },
        { QStringLiteral("unconfirmed"), ChatDelivery::Unconfirmed, ChatGeneration::Done, std::nullopt, std::nullopt },
        { QStringLiteral("superseded"), ChatDelivery::Sent, ChatGeneration::Superseded, std::nullopt, std::nullopt },
        { QStringLiteral("not_reached"), ChatDelivery::Sent, ChatGeneration::Done, ChatNotSentReason::NotReached,
            std::nullopt },
        { QStringLiteral("local_incomplete"), ChatDelivery::Sent, ChatGeneration::Done, std::nullopt,
            QStringLiteral("local_incomplete") },
        { QStringLiteral("length"), ChatDelivery::Sent, ChatGeneration::Done, std::nullopt, QStringLiteral("length") },
    };
    for (const Case &c : cases) {
        // Names the stored text in any failure inside the loop; a missing value is printed as a
        // marker, since there is no text to show.
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(readDelivery(c.stored), c.delivery);
        EXPECT_EQ(readGeneration(c.stored), c.generation);
        EXPECT_EQ(readNotSentReason(c.stored), c.reason);
        EXPECT_EQ(readFinishReason(c.stored), c.finishReason);
    }
}

TEST_F(ChatCollectionsTest, StatesAreStoredUnderTheirWireNames)
{
    // These names are what existing rows contain, so renaming one would make the readers treat old
    // rows as unrecognised. A sending message, for example, would then read as Sent and drop out
    // of the open rows.
    const std::vector<std::pair<QString, const char *>> cases {
        { storedText(ChatDelivery::Sending), "sending" },
        { storedText(ChatDelivery::Sent), "sent" },
        { storedText(ChatDelivery::Unconfirmed), "unconfirmed" },
        { storedText(ChatDelivery::NotSent), "not_sent" },
        { storedText(ChatGeneration::Waiting), "waiting" },
        { storedText(ChatGeneration::Streaming), "streaming" },
        { storedText(ChatGeneration::Finishing), "finishing" },
        { storedText(ChatGeneration::Done), "done" },
        { storedText(ChatGeneration::Incomplete), "incomplete" },
        { storedText(ChatGeneration::Superseded), "superseded" },
        { storedText(ChatNotSentReason::Rate), "rate" },
        { storedText(ChatNotSentReason::Rejected), "rejected" },
        { storedText(ChatNotSentReason::NotReached), "not_reached" },
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(text, QLatin1String(expected));
}

TEST_F(ChatCollectionsTest, AnswerAttemptUnifiedKeyAndEmptyListsAreStoredAsNone)
{
    // The unified chat has a key in code but is stored as no lecture id. The reader turns none
    // back into the key, so both directions have to agree.
    Message answer = message(storedChatLectureId(QString(kUnifiedChatKey)), QStringLiteral("c1"), 0);
    answer.role = QStringLiteral("assistant");
    // Attempt 0 is stored as none and read back as 0, while 2 is stored as it is.
    answer.attempt = storedAttempt(0);
    answer.suggestedJson = jsonArrayOrNone(QJsonArray());
    const std::int64_t id = stored(answer).id;

    // Reads the row again from the database, so the checks see what was stored and not the object
    // built above.
    const Message read = *database->collection<Message>().get(id);
    EXPECT_EQ(read.lectureId, std::nullopt);
    EXPECT_EQ(readChatLectureKey(read.lectureId), kUnifiedChatKey);
    EXPECT_EQ(read.attempt, std::nullopt);
    EXPECT_EQ(readAttempt(read.attempt), 0);
    EXPECT_EQ(read.suggestedJson, std::nullopt);
    EXPECT_EQ(storedAttempt(2), 2);
    // An ordinary lecture id passes through unchanged; only the unified key is mapped to none.
    EXPECT_EQ(storedChatLectureId(QStringLiteral("L1")), QStringLiteral("L1"));
}

TEST_F(ChatCollectionsTest, StoringARecordAgainReplacesItUnderANewLocalId)
{
    // Conversation records name their id field localId, separate from the text conversationId that
    // decides which record is replaced.
    const std::int64_t first = stored(conversation(QStringLiteral("c1"), QStringLiteral("L1"))).localId;
    stored(conversation(QStringLiteral("c2"), QStringLiteral("L1")));
    Conversation again = conversation(QStringLiteral("c1"), QStringLiteral("L1"));
    // Set only on the second version, so finding them later proves that the new record took the
    // old one's place.
    again.onServer = true;
    again.syncedUpTo = 7;
    const std::int64_t second = stored(again).localId;

    EXPECT_NE(second, first);
    // Three stores leave two records, c1 and c2.
    EXPECT_EQ(count<Conversation>(), 2);
    const std::optional<Conversation> record = ChatConversationQueries::record(*database, QStringLiteral("c1"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->localId, second);
    EXPECT_TRUE(record->onServer);
    EXPECT_EQ(record->syncedUpTo, 7);
    // The lookup is case-sensitive: "C1" does not find "c1".
    EXPECT_FALSE(ChatConversationQueries::record(*database, QStringLiteral("C1")));
}

TEST_F(ChatCollectionsTest, UnifiedConversationIdsListRecordsFirstThenMessagesEachOnce)
{
    stored(conversation(QStringLiteral("u-rec"), std::nullopt));
    stored(conversation(QStringLiteral("lecture-rec"), QStringLiteral("L1")));
    // This id also appears in a message below. It must be listed once, at the place its record
    // gives it.
    stored(conversation(QStringLiteral("u-both"), std::nullopt));
    // No record exists for this id, so it can only be found through its messages. It has two of
    // them and must still appear once.
    stored(message(std::nullopt, QStringLiteral("u-rows"), 1));
    stored(message(std::nullopt, QStringLiteral("u-both"), 2));
    stored(message(std::nullopt, QStringLiteral("u-rows"), 3));
    // A unified message without a conversation id has nothing to contribute to the list.
    stored(message(std::nullopt, std::nullopt, 4));
    stored(message(QStringLiteral("L1"), QStringLiteral("lecture-rows"), 5));

    // Records come first in the order stored, then ids known only from messages. The two ids of L1
    // are absent because that lecture is not the unified chat.
    EXPECT_EQ(ChatConversationQueries::unifiedConversationIds(*database),
        (std::vector<QString> { QStringLiteral("u-rec"), QStringLiteral("u-both"), QStringLiteral("u-rows") }));
}

TEST_F(ChatCollectionsTest, LectureRowsAreFoundByConversationLegacyAndNewest)
{
    // The later row is stored first in both groups, so results in storage order would fail the
    // checks on time order.
    const std::int64_t late = stored(message(QStringLiteral("L1"), QStringLiteral("c1"), 30)).id;
    const std::int64_t early = stored(message(QStringLiteral("L1"), QStringLiteral("c1"), 10)).id;
    stored(message(QStringLiteral("L1"), QStringLiteral("c2"), 20));
    const std::int64_t legacyLate = stored(message(QStringLiteral("L1"), std::nullopt, 50)).id;
    const std::int64_t legacyEarly = stored(message(QStringLiteral("L1"), std::nullopt, 5)).id;
    stored(message(QStringLiteral("L2"), QStringLiteral("c3"), 40));
    // A legacy row of another lecture, older than all others, which would come first if the legacy
    // query ignored the lecture.
    stored(message(QStringLiteral("L2"), std::nullopt, 1));

    // Sorted by creation time: 10 before 30, although 30 has the lower id.
    EXPECT_EQ(idsOf(ChatMessageQueries::conversationRows(*database, QStringLiteral("c1"))),
        (std::vector<std::int64_t> { early, late }));
    EXPECT_EQ(idsOf(ChatMessageQueries::legacyRows(*database, QStringLiteral("L1"))),
        (std::vector<std::int64_t> { legacyEarly, legacyLate }));
    // The newest row of L1 is a legacy one; it has no conversation to offer.
    EXPECT_EQ(ChatMessageQueries::newestConversationId(*database, QStringLiteral("L1")), QStringLiteral("c1"));
    EXPECT_EQ(ChatMessageQueries::newestConversationId(*database, QStringLiteral("L3")), std::nullopt);
}

TEST_F(ChatCollectionsTest, DeletingAConversationOrALectureChatLeavesTheOthers)
{
    // Lecture L1 has two conversations and a legacy row, while L2 and the unified chat have one
    // conversation each. The two deletes below can therefore be told apart by what remains.
    stored(message(QStringLiteral("L1"), QStringLiteral("c1"), 1));
    stored(message(QStringLiteral("L1"), std::nullopt, 2));
    stored(message(QStringLiteral("L1"), QStringLiteral("c2"), 3));
    stored(message(QStringLiteral("L2"), QStringLiteral("c3"), 4));
    stored(message(std::nullopt, QStringLiteral("u1"), 5));
    stored(conversation(QStringLiteral("c1"), QStringLiteral("L1")));
    stored(conversation(QStringLiteral("c2"), QStringLiteral("L1")));
    stored(conversation(QStringLiteral("c3"), QStringLiteral("L2")));
    stored(conversation(QStringLiteral("u1"), std::nullopt));

    database->writeTxn(
        [&](db::WriteTxn &txn) { ChatConversationQueries::deleteConversation(*database, txn, QStringLiteral("c2")); });
    // Of five messages only the one in c2 is gone; the record of c2 is removed in the same call.
    EXPECT_EQ(count<Message>(), 4);
    EXPECT_FALSE(ChatConversationQueries::record(*database, QStringLiteral("c2")));

    // Deleting the lecture's chat takes the remaining c1 message, the legacy row and the c1
    // record, so rows without a conversation id are covered too.
    database->writeTxn(
        [&](db::WriteTxn &txn) { ChatConversationQueries::deleteLectureChat(*database, txn, QStringLiteral("L1")); });
    const auto left = database->collection<Message>().query().findAll();
    // Must hold before the rows are indexed below, so it ends the test on failure.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].conversationId, QStringLiteral("c3"));
    EXPECT_EQ(left[1].conversationId, QStringLiteral("u1"));
    // Records are checked separately from messages, because a delete that cleared just one
    // collection would leave the other behind.
    EXPECT_EQ(database->collection<Conversation>().query().project(&Conversation::conversationId),
        (std::vector<QString> { QStringLiteral("c3"), QStringLiteral("u1") }));
}

} // namespace
} // namespace tavoni::test
