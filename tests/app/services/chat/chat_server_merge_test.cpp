/*
 * Exercises how ChatStore::applyServerRows folds a batch of server rows into locally stored chat
 * turns. Each test seeds the fake disk, or leaves it empty, runs the merge, then checks the turns
 * in memory, the returned set of settled client ids and the watermark in the conversation record.
 * The attempts map carries the attempt number each turn had when the batch was fetched, so a turn
 * resent since can be told apart. A row that can't be applied as final holds the watermark one
 * below its own number. Seeding has to come before the store first reads the conversation, so the
 * looping tests clear the disk and reset the store on each pass.
 */
#include "tests/app/services/chat/chat_store_fixture.h"

#include "app/models/chat/chat_turn_column.h"
#include "tests/support/qt_printers.h"

namespace tavoni::test {
namespace {

const QString L = QStringLiteral("L1");
const QString C = QStringLiteral("conv");

class ChatServerMergeTest : public ChatStoreTest
{
protected:
    // The number n gives the id, so 10 becomes msg_10, and the watermark checks count in the same
    // numbers. Without a clientId the row can match a local question only by other means, such as
    // its text.
    static ChatMessage serverQuestion(qint64 n, const QString &text, std::optional<QString> clientId = std::nullopt)
    {
        ChatMessage m = row(QStringLiteral("user"), text, n);
        m.id = QStringLiteral("msg_%1").arg(n);
        m.clientId = std::move(clientId);
        return m;
    }
    static ChatMessage serverAnswer(qint64 n, const QString &text, qint64 question,
        std::optional<QString> reason = std::nullopt, std::optional<QString> clientId = std::nullopt)
    {
        ChatMessage m = row(QStringLiteral("assistant"), text, n);
        m.id = QStringLiteral("msg_%1").arg(n);
        // The link to the question is by server id only. A local turn whose question has no id yet
        // can't be found through it.
        m.questionId = QStringLiteral("msg_%1").arg(question);
        m.finishReason = std::move(reason);
        m.clientId = std::move(clientId);
        return m;
    }

    /// A local turn: the question with client id and attempt, and its answer when a generation is given.
    void givenTurn(const QString &clientId, qint64 second, std::optional<ChatDelivery> delivery,
        std::optional<ChatGeneration> generation, qint64 attempt = 1, const QString &answerText = {},
        std::optional<QString> answerId = std::nullopt, std::optional<QString> questionId = std::nullopt)
    {
        // The text is built from the client id, so "c1" gives the same text that the tests put in
        // the matching server question.
        ChatMessage q = asked(QStringLiteral("질문 ") + clientId, second, clientId, delivery, attempt);
        q.id = std::move(questionId);
        disk->seed(L, C, q);
        // No generation means no answer row at all, which differs from an answer with empty text.
        // The not-sent test relies on this to see the merge create the answer.
        if (generation) {
            ChatMessage a = answered(answerText, second, clientId, generation);
            a.id = std::move(answerId);
            disk->seed(L, C, a);
        }
    }

    QSet<QString> merge(QList<ChatMessage> rows, QHash<QString, qint64> attempts, std::optional<qint64> highest)
    {
        // The current epoch is read on each call, so the helper keeps working after store.reset().
        // A test for a stale epoch has to call applyServerRows itself.
        const QSet<QString> settled = await(store.applyServerRows(epoch(), C, L, rows, attempts, highest));
        settle();
        return settled;
    }

    std::optional<ChatStore::Turn> turn(const QString &clientId) { return await(store.turn(C, clientId)); }
    // A missing record reads as a default one here, so tests that care whether a record exists
    // look at the store or disk directly.
    std::optional<qint64> watermark() { return (await(store.record(C))).value_or(ChatConvRecord {}).syncedUpTo; }

    // Checks that columnOf finds a column for each question with a client id, passing null where
    // the turn has no answer. Rows without a client id are passed over, and a conversation not in
    // memory passes with nothing checked.
    void expectEveryTurnOnTheGrid()
    {
        const QList<ChatMessage> rows = store.peek(C).value_or(QList<ChatMessage>());
        for (const ChatMessage &m : rows) {
            if (!m.isQuestion() || !m.clientId)
                continue;
            const std::optional<ChatStore::Turn> t = turn(*m.clientId);
            EXPECT_TRUE(columnOf(t->question, t->answer ? &*t->answer : nullptr)) << m.clientId->toStdString();
        }
    }
};

TEST_F(ChatServerMergeTest, ABatchFetchedBeforeAResendLeavesTheTurnAndKeepsTheWatermarkBelowIt)
{
    // The local attempt is 2 while the batch was fetched at attempt 1, so the server's question
    // row must not touch this turn.
    givenTurn("c1", 1, ChatDelivery::Sending, ChatGeneration::Waiting, 2);
    const QSet<QString> settled
        = merge({ serverQuestion(10, "질문 c1", "c1"), serverAnswer(11, "옛 답", 10) }, { { "c1", 1 } }, 11);
    const std::optional<ChatStore::Turn> t = turn("c1");
    EXPECT_EQ(t->question.delivery, ChatDelivery::Sending);
    EXPECT_EQ(t->question.id, std::nullopt);
    EXPECT_EQ(t->answer->content, QString());
    EXPECT_EQ(t->answer->generation, ChatGeneration::Waiting);
    EXPECT_TRUE(settled.isEmpty());
    // Question row 10 was passed over, so the watermark stops at 10 - 1 = 9 although the batch
    // reaches 11.
    EXPECT_EQ(watermark(), 9);
    EXPECT_EQ(store.peek(C)->size(), 3) << "the answer had no known question, so it was added";
}

TEST_F(ChatServerMergeTest, AnUnconfirmedQuestionInTheBatchBecomesSentAndItsAnswerFinishing)
{
    givenTurn("c1", 1, ChatDelivery::Unconfirmed, ChatGeneration::Waiting);
    merge({ serverQuestion(10, "질문 c1", "c1") }, { { "c1", 1 } }, 10);
    const std::optional<ChatStore::Turn> t = turn("c1");
    EXPECT_EQ(t->question.delivery, ChatDelivery::Sent);
    EXPECT_EQ(t->question.id, QStringLiteral("msg_10"));
    EXPECT_EQ(t->answer->generation, ChatGeneration::Finishing);
    // Written as merged.
    EXPECT_EQ(disk->messagesOf(C)[0].delivery, ChatDelivery::Sent);
    EXPECT_EQ(disk->messagesOf(C)[1].generation, ChatGeneration::Finishing);
}

// The c2 turn sits later in the conversation, so an answer merely appended would land after it.
// The expected order is c1 question, new c1 answer, c2 question, c2 answer.
TEST_F(ChatServerMergeTest, ANotSentQuestionInTheBatchGetsAFinishingAnswerRightAfterIt)
{
    givenTurn("c1", 1, ChatDelivery::NotSent, std::nullopt);
    givenTurn("c2", 5, ChatDelivery::Sent, ChatGeneration::Done);
    merge({ serverQuestion(10, "질문 c1", "c1") }, { { "c1", 1 }, { "c2", 1 } }, 10);
    const QList<ChatMessage> rows = *store.peek(C);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].delivery, ChatDelivery::Sent);
    EXPECT_EQ(rows[0].notSentReason, std::nullopt);
    EXPECT_FALSE(rows[1].isQuestion());
    EXPECT_EQ(rows[1].clientId, QStringLiteral("c1"));
    EXPECT_EQ(rows[1].generation, ChatGeneration::Finishing);
    EXPECT_EQ(rows[1].content, QString());
}

// Runs one answer row through each kind of verdict. Text without a reason is Done, "length" is
// Done only when there is text, and "error" or "aborted" is Incomplete. An error turns Superseded
// when a later question exists, and a row with neither text nor reason is not final.
TEST_F(ChatServerMergeTest, ServerVerdictsSettleTheLocalAnswer)
{
    const struct
    {
        const char *name;
        QString text;
        std::optional<QString> reason;
        bool laterQuestion;
        ChatGeneration generation;
        QString content;
        std::optional<QString> finishReason;
    } cases[] = {
        { "text", "답", {}, false, ChatGeneration::Done, "답", {} },
        { "length with text", "긴 답", "length", false, ChatGeneration::Done, "긴 답", "length" },
        { "length without text", "", "length", false, ChatGeneration::Incomplete, "", "length" },
        { "error", "반쯤", "error", false, ChatGeneration::Incomplete, "반쯤", "error" },
        { "error, asked again", "반쯤", "error", true, ChatGeneration::Superseded, "반쯤", "error" },
        { "aborted", "", "aborted", false, ChatGeneration::Incomplete, "", "aborted" },
        // Nothing final yet: the local streamed text stays.
        { "in progress", "", {}, false, ChatGeneration::Finishing, "로컬", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        disk->rows.clear();
        disk->records.clear();
        // The reset drops what the previous case left in memory. Without it the newly seeded disk
        // rows would compete with the old turn.
        store.reset();
        givenTurn("c1", 1, ChatDelivery::Sent, ChatGeneration::Finishing, 1, "로컬", std::nullopt, "msg_10");
        if (c.laterQuestion)
            givenTurn("c2", 5, ChatDelivery::Sent, ChatGeneration::Done);
        const QSet<QString> settled
            = merge({ serverAnswer(11, c.text, 10, c.reason) }, { { "c1", 1 }, { "c2", 1 } }, 11);
        const std::optional<ChatStore::Turn> t = turn("c1");
        EXPECT_EQ(t->answer->generation, c.generation);
        EXPECT_EQ(t->answer->content, c.content);
        EXPECT_EQ(t->answer->finishReason, c.finishReason);
        // The server id is taken over even when the row is not final.
        EXPECT_EQ(t->answer->id, QStringLiteral("msg_11"));
        // A Finishing answer has no sender to stop, so the attempt stays at 1, unlike the
        // Streaming turn in the later test.
        EXPECT_EQ(t->question.attempt, 1) << "not in flight";
        const bool final = c.generation != ChatGeneration::Finishing;
        EXPECT_EQ(settled, final ? QSet<QString> { "c1" } : QSet<QString> {});
        // A final row 11 moves the watermark to 11. The in-progress row keeps it at 10, so that
        // row still counts as not synced.
        EXPECT_EQ(watermark(), final ? 11 : 10);
        expectEveryTurnOnTheGrid();
    }
}

// The same empty row turns up for an answer that is still streaming. Nothing may be overwritten,
// and the state must not fall back to Finishing.
TEST_F(ChatServerMergeTest, AnAnswerWithoutTextWhileStreamingKeepsItsStateAndText)
{
    givenTurn("c1", 1, ChatDelivery::Sent, ChatGeneration::Streaming, 1, "스트림", "msg_11", "msg_10");
    const QSet<QString> settled = merge({ serverAnswer(11, "", 10) }, { { "c1", 1 } }, 11);
    EXPECT_EQ(turn("c1")->answer->generation, ChatGeneration::Streaming);
    EXPECT_EQ(turn("c1")->answer->content, QStringLiteral("스트림"));
    EXPECT_TRUE(settled.isEmpty());
    EXPECT_EQ(watermark(), 10);
}

// Both answers belong to question msg_10, and the local msg_20 is newer than the row's msg_15. The
// skipped row still holds the watermark, at 15 - 1 = 14.
TEST_F(ChatServerMergeTest, AServerAnswerOlderThanTheLocalOneIsSkipped)
{
    givenTurn("c1", 1, ChatDelivery::Sent, ChatGeneration::Done, 1, "새 답", "msg_20", "msg_10");
    const QSet<QString> settled = merge({ serverAnswer(15, "옛 답", 10) }, { { "c1", 1 } }, 15);
    EXPECT_EQ(turn("c1")->answer->content, QStringLiteral("새 답"));
    EXPECT_EQ(turn("c1")->answer->id, QStringLiteral("msg_20"));
    EXPECT_TRUE(settled.isEmpty());
    EXPECT_EQ(watermark(), 14);
}

// The attempts agree here, 2 and 2, so the attempt check alone would let the row in. What keeps it
// out is that the question is still Sending, so an answer to msg_10 can only belong to the earlier
// attempt.
TEST_F(ChatServerMergeTest, AResendNotYetAcceptedIgnoresTheEarlierAttemptsAnswer)
{
    givenTurn("c1", 1, ChatDelivery::Sending, ChatGeneration::Waiting, 2, "", std::nullopt, "msg_10");
    const QSet<QString> settled = merge({ serverAnswer(11, "첫 시도 답", 10) }, { { "c1", 2 } }, 11);
    EXPECT_EQ(turn("c1")->answer->content, QString());
    EXPECT_EQ(turn("c1")->answer->generation, ChatGeneration::Waiting);
    EXPECT_TRUE(settled.isEmpty());
    EXPECT_EQ(watermark(), 10);
}

TEST_F(ChatServerMergeTest, ADoneVerdictStopsAStreamingTurnAndOnlyOpenOrFlyingTurnsAreReturned)
{
    givenTurn("flying", 1, ChatDelivery::Sent, ChatGeneration::Streaming, 1, "부분", std::nullopt, "msg_10");
    givenTurn("done", 2, ChatDelivery::Sent, ChatGeneration::Done, 1, "답", std::nullopt, "msg_20");
    givenTurn("open", 3, ChatDelivery::Sent, ChatGeneration::Finishing, 1, "", std::nullopt, "msg_30");
    const QSet<QString> settled
        = merge({ serverAnswer(11, "전부", 10), serverAnswer(21, "답", 20), serverAnswer(31, "끝", 30) },
            { { "flying", 1 }, { "done", 1 }, { "open", 1 } }, 31);
    // The "done" turn was already final, so it is left out although its row was in the batch too.
    EXPECT_EQ(settled, (QSet<QString> { "flying", "open" }));
    EXPECT_EQ(turn("flying")->answer->generation, ChatGeneration::Done);
    EXPECT_EQ(turn("flying")->answer->content, QStringLiteral("전부"));
    // The merge raises the attempt from 1 to 2 only for the turn in flight.
    EXPECT_EQ(turn("flying")->question.attempt, 2) << "the sender of the old attempt lets go of the turn";
    EXPECT_EQ(turn("open")->question.attempt, 1);
    EXPECT_EQ(turn("done")->question.attempt, 1);
    // All three rows are final, so nothing holds the watermark below the batch's highest number.
    EXPECT_EQ(watermark(), 31);
    expectEveryTurnOnTheGrid();
}

// With no client ids on either side the text decides. One server row may claim one local row, so
// the second question stays without an id and no third row appears.
TEST_F(ChatServerMergeTest, AServerQuestionMatchesOnlyTheFirstLocalQuestionWithTheSameText)
{
    disk->seed(L, C, asked("같은 질문", 1, std::nullopt, std::nullopt, 0));
    disk->seed(L, C, asked("같은 질문", 2, std::nullopt, std::nullopt, 0));
    merge({ serverQuestion(10, "같은 질문") }, {}, 10);
    const QList<ChatMessage> rows = *store.peek(C);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, QStringLiteral("msg_10"));
    EXPECT_EQ(rows[1].id, std::nullopt);
}

// A bare folder from the server must not erase the local name, a different scope replaces the
// local one, and no scope at all leaves it alone.
TEST_F(ChatServerMergeTest, TheLocalFolderNameSurvivesWhenTheServerNamesTheSameFolder)
{
    const struct
    {
        const char *name;
        std::optional<ChatScope> server;
        std::optional<ChatScope> expected;
    } cases[] = {
        { "same folder", ChatScope::folder("f"), ChatScope::folder("f", "생물") },
        { "other folder", ChatScope::folder("g"), ChatScope::folder("g") },
        { "all", ChatScope::all(), ChatScope::all() },
        { "none", std::nullopt, ChatScope::folder("f", "생물") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        disk->rows.clear();
        disk->records.clear();
        store.reset();
        ChatMessage q = asked("질문", 1, "c1");
        q.scope = ChatScope::folder("f", "생물");
        disk->seed(L, C, q);
        ChatMessage server = serverQuestion(10, "질문", "c1");
        server.scope = c.server;
        merge({ server }, { { "c1", 1 } }, 10);
        EXPECT_EQ(turn("c1")->question.scope, c.expected);
    }
}

TEST_F(ChatServerMergeTest, AFirstMergeMakesTheRecordAndAnEmptyBatchChangesNone)
{
    merge({}, {}, std::nullopt);
    EXPECT_EQ(await(store.record(C)), std::nullopt);
    EXPECT_FALSE(disk->records.contains(C));

    merge({ serverQuestion(10, "q"), serverAnswer(11, "a", 10), serverQuestion(12, "q2"), serverAnswer(13, "", 12) },
        {}, 13);
    const ChatConvRecord record = disk->records.value(C);
    EXPECT_TRUE(record.onServer);
    // Answer 13 has neither text nor reason, so the watermark is 13 - 1 = 12.
    EXPECT_EQ(record.syncedUpTo, 12) << "the last answer is not final";
    EXPECT_EQ(record.lectureKey, L);
}

// The watermark only moves forward: a batch ending at 10 must not pull it back from 50.
TEST_F(ChatServerMergeTest, ABatchBehindTheWatermarkLeavesIt)
{
    disk->records.insert(C, ChatConvRecord { C, L, true, false, 50 });
    merge({ serverQuestion(10, "q") }, {}, 10);
    EXPECT_EQ(watermark(), 50);
}

TEST_F(ChatServerMergeTest, AFailedMergeWriteMakesTheNextRecordWriteRewriteTheRows)
{
    merge({}, {}, std::nullopt);
    // Makes the coming row write fail, so the merge succeeds in memory but not on disk.
    disk->failNext(QStringLiteral("putRows"));
    merge({ serverQuestion(10, "q"), serverAnswer(11, "a", 10) }, {}, 11);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(disk->rows.isEmpty());
    EXPECT_FALSE(disk->records.contains(C)) << "the watermark never goes ahead of its rows";
    EXPECT_EQ(store.peek(C)->size(), 2) << "memory keeps the merge";

    // The update changes nothing itself. It only causes a record write, which must bring the
    // unsaved rows along before watermark 11 reaches the disk.
    await(store.updateRecord(epoch(), C, L, [](const ChatConvRecord &r) { return r; }));
    settle();
    EXPECT_EQ(disk->messagesOf(C).size(), 2);
    EXPECT_EQ(disk->records.value(C).syncedUpTo, 11);
}

TEST_F(ChatServerMergeTest, AStaleEpochMergesNothing)
{
    // The epoch is taken before the reset, so the merge arrives as late work from the earlier
    // state and must leave both memory and disk empty.
    const int before = epoch();
    store.reset();
    const QSet<QString> settled = await(store.applyServerRows(before, C, L, { serverQuestion(10, "q") }, {}, 10));
    settle();
    EXPECT_TRUE(settled.isEmpty());
    EXPECT_TRUE(store.peek(C)->isEmpty());
    EXPECT_TRUE(disk->rows.isEmpty());
}

} // namespace
} // namespace tavoni::test
