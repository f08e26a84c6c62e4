/*
 * Checks the chat store's two sides against each other: what memory answers at once and what
 * reaches the fake disk later. Tests hold, release or fail single disk operations by name, which
 * puts a reset, a clear or a second read exactly between the start and the end of a load or write.
 * Most changes carry an account epoch, and a stale one must change nothing. The first fixture here
 * adds helpers for turns, a question and its answer sharing a client id; the later tests cover
 * watches, wipes, unified chats and legacy rows.
 */
#include "tests/app/services/chat/chat_store_fixture.h"

#include "app/models/chat/chat_keys.h"
#include "app/models/chat/chat_turn_column.h"
#include "app/services/session/purged_lectures.h"
#include "tests/support/core_test_support.h"
#include "tests/support/qt_printers.h"

#include <chrono>

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;
using Change = ChatStore::TurnChange;

const QString L = QStringLiteral("L1");
const QString C = QStringLiteral("conv");

// Lets a read run beside the test. `out` is filled only when the read ends, so has_value tells
// that it is over. The id is taken by value because the coroutine can outlive the caller's
// temporary; store and target must stay alive until then.
QCoro::Task<void> readInto(ChatStore &store, QString conversationId, std::optional<QList<ChatMessage>> *out)
{
    *out = co_await store.read(conversationId);
}

QCoro::Task<void> clearInto(ChatStore &store, QString lectureKey, bool *done)
{
    co_await store.clearLecture(lectureKey);
    *done = true;
}

// A piece of streamed answer. contentOnly marks it as text that may wait for the delayed write,
// unlike a change of state. The callback dereferences the answer, so the turn must already have
// one.
Change streamed(const QString &text)
{
    return Change { .answer = [text](const std::optional<ChatMessage> &a) -> std::optional<ChatMessage> {
                       return a->copyWith({ .content = text, .generation = ChatGeneration::Streaming });
                   },
        .contentOnly = true };
}

class ChatStoreTurnsTest : public ChatStoreTest
{
protected:
    void givenTurn(const QString &clientId = QStringLiteral("c1"), qint64 second = 0)
    {
        await(store.addTurn(clientId, QStringLiteral("질문"), C, at(second), epoch(), L, std::nullopt));
        settle();
    }
    /// Moves the turn to streaming with a state change, which is written at once.
    void givenStreaming(const QString &clientId = QStringLiteral("c1"))
    {
        // Question and answer change in one step, as an acceptance does: a streaming answer goes
        // with a sent question.
        await(store.updateTurn(epoch(), C, clientId,
            Change { .question = [](const ChatMessage &q) { return q.copyWith({ .delivery = ChatDelivery::Sent }); },
                .answer = [](const std::optional<ChatMessage> &a) -> std::optional<ChatMessage> {
                    return a->copyWith({ .generation = ChatGeneration::Streaming });
                } }));
        settle();
    }
    // Gives the first answer row of the conversation, so with several turns it is the one the disk
    // lists first. The marker tells a missing row from an answer that is still empty.
    QString answerOnDisk() const
    {
        for (const ChatMessage &m : disk->messagesOf(C)) {
            if (!m.isQuestion())
                return m.content;
        }
        return QStringLiteral("<none>");
    }
};

TEST_F(ChatStoreTurnsTest, AddTurnWritesTheQuestionAndItsWaitingAnswerAtOnce)
{
    givenTurn();
    const QList<ChatMessage> rows = disk->messagesOf(C);
    ASSERT_EQ(rows.size(), 2);
    // The starting pair of each turn: a question being sent at attempt 1 and an empty answer that
    // waits. The attempt is counted on the question only, and the answer stays at 0.
    EXPECT_EQ(rows[0].delivery, ChatDelivery::Sending);
    EXPECT_EQ(rows[0].attempt, 1);
    EXPECT_EQ(rows[1].generation, ChatGeneration::Waiting);
    EXPECT_EQ(rows[1].clientId, QStringLiteral("c1"));
    EXPECT_EQ(rows[1].attempt, 0);
}

TEST_F(ChatStoreTurnsTest, StreamedTextReachesTheDiskOnlyAfterASecondOrAFlush)
{
    givenTurn();
    givenStreaming();
    await(store.updateTurn(epoch(), C, QStringLiteral("c1"), streamed(QStringLiteral("부분"))));
    await(store.updateTurn(epoch(), C, QStringLiteral("c1"), streamed(QStringLiteral("부분 더"))));
    // Only events are drained here. settle would flush the store and so write the very text that
    // must still be waiting.
    drainEvents();
    EXPECT_EQ(answerOnDisk(), QString());
    EXPECT_EQ(store.peek(C)->at(1).content, QStringLiteral("부분 더"));

    // The delay is tested at its edge: nothing after 999 ms, due at 1000 ms. The two updates share
    // one write, which carries the later text.
    time.advance(999ms);
    EXPECT_EQ(answerOnDisk(), QString());
    time.advance(1ms);
    await(store.flush());
    EXPECT_EQ(answerOnDisk(), QStringLiteral("부분 더"));

    // No time passes this time, so it is the flush that writes the waiting text.
    await(store.updateTurn(epoch(), C, QStringLiteral("c1"), streamed(QStringLiteral("끝"))));
    await(store.flush());
    EXPECT_EQ(answerOnDisk(), QStringLiteral("끝"));
}

TEST_F(ChatStoreTurnsTest, AResetDropsStreamedTextThatWaitsForItsFlush)
{
    givenTurn();
    givenStreaming();
    await(store.updateTurn(epoch(), C, QStringLiteral("c1"), streamed(QStringLiteral("old account"))));
    // The wipe at sign-out: reset, then wait for the chain.
    store.reset();
    await(store.flush());
    // Two seconds is past the one-second delay: a timer that had survived the reset would fire now
    // and write the old account's text. The answer row itself stays on disk, still empty.
    time.advance(2s);
    await(store.flush());
    EXPECT_EQ(answerOnDisk(), QString());
}

TEST_F(ChatStoreTurnsTest, AWriteQueuedBeforeAResetWritesNothing)
{
    // The hold keeps the write pending, so the reset falls between the change in memory and its
    // arrival on disk. Without it the row might already be written.
    disk->hold(QStringLiteral("putRows"));
    await(store.addTurn(QStringLiteral("c1"), QStringLiteral("질문"), C, at(0), epoch(), L, std::nullopt));
    store.reset();
    disk->release(QStringLiteral("putRows"));
    await(store.flush());
    EXPECT_TRUE(disk->rows.isEmpty());
}

TEST_F(ChatStoreTurnsTest, AStaleEpochGoneConversationOrPurgedLectureChangesNothing)
{
    const int before = epoch();
    store.reset();
    await(store.addTurn(QStringLiteral("c1"), QStringLiteral("q"), C, at(0), before, L, std::nullopt));
    // An empty list, not std::nullopt: the conversation is in memory, but the turn with the stale
    // epoch added no row to it.
    EXPECT_TRUE(store.peek(C)->isEmpty());
    await(store.createConversation(before, QStringLiteral("stale"), L));
    EXPECT_FALSE(await(store.record(QStringLiteral("stale"))).has_value()) << "made for the account before";

    // The epoch is current from here on, so what refuses the next two changes is the
    // conversation's gone mark.
    await(store.dropConversation(epoch(), C, true));
    await(store.addTurn(QStringLiteral("c1"), QStringLiteral("q"), C, at(0), epoch(), L, std::nullopt));
    EXPECT_TRUE(store.peek(C)->isEmpty());
    EXPECT_EQ(await(store.updateTurn(epoch(), C, QStringLiteral("c1"), streamed("x"))), std::nullopt);

    // A record change that clears gone makes it take rows again.
    await(store.updateRecord(epoch(), C, L, [](const ChatConvRecord &r) { return r.copyWith({ .gone = false }); }));
    await(store.addTurn(QStringLiteral("c1"), QStringLiteral("q"), C, at(0), epoch(), L, std::nullopt));
    EXPECT_EQ(store.peek(C)->size(), 2);

    // The mark is set through a static call and not on this store, so the key is one that no other
    // test here uses.
    PurgedLectures::mark(QStringLiteral("purged-store"));
    await(store.addTurn(QStringLiteral("c2"), QStringLiteral("q"), QStringLiteral("p"), at(0), epoch(),
        QStringLiteral("purged-store"), std::nullopt));
    // Waits for the write queue first, as a row written by mistake would otherwise not be on disk
    // yet when it is looked for.
    settle();
    EXPECT_TRUE(store.peek(QStringLiteral("p"))->isEmpty());
    EXPECT_TRUE(disk->messagesOf(QStringLiteral("p")).isEmpty());
}

TEST_F(ChatStoreTurnsTest, TwoFirstReadsShareOneLoad)
{
    disk->seed(L, C, asked(QStringLiteral("q"), 0, QStringLiteral("c1")));
    // With the load held, the second read begins while the first is still under way. Without the
    // hold it could be answered from memory and prove nothing about sharing.
    disk->hold(QStringLiteral("loadConversation"));
    std::optional<QList<ChatMessage>> first;
    std::optional<QList<ChatMessage>> second;
    async::spawn(readInto(store, C, &first), "");
    async::spawn(readInto(store, C, &second), "");
    disk->release(QStringLiteral("loadConversation"));
    ASSERT_TRUE(spinUntil([&] { return first && second; }));
    EXPECT_EQ(disk->calls.count(QStringLiteral("loadConversation")), 1);
    EXPECT_EQ(first->size(), 1);
    EXPECT_EQ(*first, *second);
}

TEST_F(ChatStoreTurnsTest, AReadThatOutlivesAResetIsNotKept)
{
    disk->seed(L, C, asked(QStringLiteral("q"), 0, QStringLiteral("c1")));
    disk->hold(QStringLiteral("loadConversation"));
    std::optional<QList<ChatMessage>> read;
    // The read starts before the reset and ends after it. Its caller still gets the row that was
    // read, but the store must not keep it, since it belongs to the epoch before.
    async::spawn(readInto(store, C, &read), "");
    store.reset();
    disk->release(QStringLiteral("loadConversation"));
    ASSERT_TRUE(spinUntil([&] { return read.has_value(); }));
    EXPECT_EQ(read->size(), 1);
    EXPECT_EQ(store.peek(C), std::nullopt);
    // Nothing was kept, so this read goes to the disk again and makes the second load.
    await(store.read(C));
    EXPECT_EQ(disk->calls.count(QStringLiteral("loadConversation")), 2);
}

TEST_F(ChatStoreTurnsTest, AFailedWriteIsLoggedWithoutContentAndLaterWritesStillRun)
{
    givenTurn();
    // The failure hits the write and not the change: memory takes the new answer first, and the
    // disk keeps the row as it was written before, with empty text.
    disk->failNext(QStringLiteral("putRows"));
    await(store.updateTurn(epoch(), C, QStringLiteral("c1"),
        Change { .answer = [](const std::optional<ChatMessage> &a) -> std::optional<ChatMessage> {
            return a->copyWith({ .content = QStringLiteral("비밀 답"), .generation = ChatGeneration::Done });
        } }));
    settle();
    // One failure gives one report. It names the kind of error and its message, but must not quote
    // the row, because a chat text would then end up in a log.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("채팅 저장소 디스크 쓰기 실패(메모리는 그대로): ")));
    EXPECT_TRUE(failures[0].contains(QStringLiteral("disk full")));
    EXPECT_TRUE(failures[0].contains(QStringLiteral("runtime_error")));
    EXPECT_FALSE(failures[0].contains(QStringLiteral("비밀")));
    EXPECT_EQ(store.peek(C)->at(1).content, QStringLiteral("비밀 답"));
    EXPECT_EQ(answerOnDisk(), QString());

    // A later turn brings the failed row along. Two rows for each turn make four, and the first
    // answer on disk now has the text that was lost before.
    givenTurn(QStringLiteral("c2"), 5);
    EXPECT_EQ(disk->messagesOf(C).size(), 4);
    EXPECT_EQ(answerOnDisk(), QStringLiteral("비밀 답")) << "the next flush writes the failed row again";
}

TEST_F(ChatStoreTurnsTest, ADropThatWaitsReportsItsFailure)
{
    givenTurn();
    disk->failNext(QStringLiteral("deleteConversation"));
    // The last argument makes the caller wait for the disk delete, so its failure comes back as an
    // exception and not through the error sink.
    EXPECT_ANY_THROW(await(store.dropConversation(epoch(), C, true)));
    // The drop holds in memory even though the disk refused it: no rows and a gone record, while
    // the disk still has the turn.
    EXPECT_TRUE(store.peek(C)->isEmpty());
    EXPECT_TRUE((await(store.record(C)))->gone);
    EXPECT_FALSE(disk->messagesOf(C).isEmpty());

    settle();
    EXPECT_TRUE(disk->messagesOf(C).isEmpty()) << "the flush at quit drops it again";
}

TEST_F(ChatStoreTurnsTest, ANotSentQuestionLosesItsAnswerInMemoryAndOnDisk)
{
    givenTurn();
    // Only the question is changed. The answer goes as a consequence, since an unsent question
    // cannot have one.
    await(store.updateTurn(epoch(), C, QStringLiteral("c1"), Change { .question = [](const ChatMessage &q) {
        return q.copyWith({ .delivery = ChatDelivery::NotSent, .notSentReason = ChatNotSentReason::Rate });
    } }));
    settle();
    ASSERT_EQ(store.peek(C)->size(), 1);
    EXPECT_EQ(disk->messagesOf(C).size(), 1);
    EXPECT_EQ(disk->messagesOf(C)[0].notSentReason, ChatNotSentReason::Rate);
}

TEST_F(ChatStoreTurnsTest, AnAnswerMadeForAQuestionGoesRightAfterIt)
{
    givenTurn(QStringLiteral("c1"), 0);
    givenTurn(QStringLiteral("c2"), 10);
    // Marking the question as not sent removes its answer and leaves three rows, so the next
    // change finds none and has to make one.
    await(store.updateTurn(epoch(), C, QStringLiteral("c1"),
        Change { .question = [](const ChatMessage &q) { return q.copyWith({ .delivery = ChatDelivery::NotSent }); } }));
    await(store.updateTurn(epoch(), C, QStringLiteral("c1"),
        Change { .answer = [](const std::optional<ChatMessage> &a) -> std::optional<ChatMessage> {
            // The callback is called with no answer and may return a new row. Code that
            // dereferences its argument here, as `streamed` does, would fail.
            EXPECT_FALSE(a);
            ChatMessage made;
            made.role = QStringLiteral("assistant");
            made.createdAt = at(20);
            made.clientId = QStringLiteral("c1");
            made.generation = ChatGeneration::Done;
            return made;
        } }));
    // The new answer is dated 20, later than the second question at 10, and still stands at index
    // 1. Its place follows from the client id and not from the time.
    const QList<ChatMessage> rows = *store.peek(C);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1].clientId, QStringLiteral("c1"));
    EXPECT_FALSE(rows[1].isQuestion());
    // The answer leads: a done answer makes its question sent again.
    EXPECT_EQ(rows[0].delivery, ChatDelivery::Sent);
    EXPECT_EQ(rows[0].notSentReason, std::nullopt);
}

TEST_F(ChatStoreTurnsTest, AnOffGridTurnIsPutBackByWhicheverSideChanged)
{
    using D = ChatDelivery;
    using G = ChatGeneration;
    // `untouched` gives no answer callback at all, `removed` returns no row, and `set` writes
    // setGeneration, which may itself be empty.
    enum class Answer { untouched, removed, set };
    // The fields up to setGeneration say where the turn starts and what is changed; the rest is
    // the state expected afterwards. `generation` is compared only when an answer row is expected.
    const struct
    {
        const char *name;
        bool fromStreaming;
        std::optional<D> setDelivery;
        Answer answer;
        std::optional<G> setGeneration;
        std::optional<D> delivery;
        std::optional<G> generation;
        bool answerRow;
        std::optional<ChatNotSentReason> reason;
    } cases[] = {
        // The question leads.
        { "question sending", true, D::Sending, Answer::untouched, {}, D::Sending, G::Waiting, true, {} },
        { "question unconfirmed", true, D::Unconfirmed, Answer::untouched, {}, D::Unconfirmed, G::Waiting, true, {} },
        { "question sent", true, D::Sent, Answer::set, G::Waiting, D::Sent, G::Finishing, true, {} },
        { "question not sent", true, D::NotSent, Answer::untouched, {}, D::NotSent, {}, false, {} },
        // The answer leads.
        { "answer waiting", true, {}, Answer::set, G::Waiting, D::Unconfirmed, G::Waiting, true, {} },
        { "answer waiting, question sending", false, {}, Answer::set, G::Waiting, D::Sending, G::Waiting, true, {} },
        { "answer streaming", false, {}, Answer::set, G::Streaming, D::Sent, G::Streaming, true, {} },
        { "answer without generation", false, {}, Answer::set, std::nullopt, D::Sent, std::nullopt, true, {} },
        { "answer removed", true, {}, Answer::removed, {}, D::NotSent, {}, false, ChatNotSentReason::Rejected },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString clientId = QStringLiteral("t%1").arg(++n);
        givenTurn(clientId, n);
        if (c.fromStreaming)
            givenStreaming(clientId);
        // A change that has a question callback lets the question lead, even if it sets the answer
        // too. In "question sent" the pair Sent and Waiting becomes Sent and Finishing. With an
        // answer callback alone the question gives way: "answer waiting" turns Sent into
        // Unconfirmed.
        Change change;
        if (c.setDelivery)
            change.question = [d = *c.setDelivery](const ChatMessage &q) { return q.copyWith({ .delivery = d }); };
        if (c.answer == Answer::set) {
            change.answer = [g = c.setGeneration](const std::optional<ChatMessage> &a) -> std::optional<ChatMessage> {
                ChatMessage next = *a;
                next.generation = g;
                return next;
            };
        } else if (c.answer == Answer::removed) {
            // Taking the answer away from a question that was sent is read as a refusal: the
            // question becomes NotSent with the reason Rejected.
            change.answer = [](const std::optional<ChatMessage> &) -> std::optional<ChatMessage> { return {}; };
        }
        const std::optional<ChatStore::Turn> turn = await(store.updateTurn(epoch(), C, clientId, change));
        ASSERT_TRUE(turn);
        EXPECT_EQ(turn->question.delivery, c.delivery);
        EXPECT_EQ(turn->question.notSentReason, c.reason);
        ASSERT_EQ(turn->answer.has_value(), c.answerRow);
        if (turn->answer) {
            EXPECT_EQ(turn->answer->generation, c.generation);
        }
        settle();
        // What is on disk is the turn as normalised.
        qsizetype onDisk = 0;
        // All cases share one conversation, so rows are counted by client id. A turn without its
        // answer must leave a single row on disk, not the old answer beside it.
        for (const ChatMessage &m : disk->messagesOf(C))
            onDisk += m.clientId == clientId ? 1 : 0;
        EXPECT_EQ(onDisk, c.answerRow ? 2 : 1);
    }
}

TEST_F(ChatStoreTurnsTest, ASentQuestionWithAWaitingAnswerDependsOnWhichSideLeads)
{
    givenTurn(QStringLiteral("a"), 0);
    givenTurn(QStringLiteral("q"), 1);
    const auto waiting = [](const std::optional<ChatMessage> &a) -> std::optional<ChatMessage> {
        return a->copyWith({ .generation = ChatGeneration::Waiting });
    };
    const auto sent = [](const ChatMessage &q) { return q.copyWith({ .delivery = ChatDelivery::Sent }); };
    // Turn a starts as Sent and Streaming, while q stays at Sending and Waiting. Both are then
    // brought to the same pair, Sent and Waiting, from different sides.
    givenStreaming(QStringLiteral("a"));
    // Only the answer changes, so it leads. An answer that waits again means the sending is in
    // doubt, and the question falls back to Unconfirmed.
    const auto byAnswer = await(store.updateTurn(epoch(), C, QStringLiteral("a"), Change { .answer = waiting }));
    EXPECT_EQ(byAnswer->question.delivery, ChatDelivery::Unconfirmed);
    EXPECT_EQ(byAnswer->answer->generation, ChatGeneration::Waiting);

    // With the question in the change too, the question leads. It is sent, so its answer cannot
    // still be waiting and moves on to Finishing.
    const auto byQuestion
        = await(store.updateTurn(epoch(), C, QStringLiteral("q"), Change { .question = sent, .answer = waiting }));
    EXPECT_EQ(byQuestion->question.delivery, ChatDelivery::Sent);
    EXPECT_EQ(byQuestion->answer->generation, ChatGeneration::Finishing);
}

TEST_F(ChatStoreTurnsTest, AQuestionNamedByTheServerMarksTheConversationOnServer)
{
    givenTurn();
    // The id is given by the server, so having one proves that the server knows the conversation.
    // The store draws that conclusion itself: nothing here changes the record.
    await(store.updateTurn(epoch(), C, QStringLiteral("c1"), Change { .question = [](const ChatMessage &q) {
        return q.copyWith({ .id = QStringLiteral("msg_3"), .delivery = ChatDelivery::Sent });
    } }));
    settle();
    ASSERT_TRUE(disk->records.contains(C));
    EXPECT_TRUE(disk->records.value(C).onServer);
    EXPECT_EQ(disk->records.value(C).lectureKey, L);
}

TEST_F(ChatStoreTest, ClearLectureForgetsItsRowsButNeverTheUnifiedOnes)
{
    disk->seed(L, C, asked(QStringLiteral("q"), 0, QStringLiteral("c1")));
    disk->seed(QString(kUnifiedChatKey), QStringLiteral("u"), asked(QStringLiteral("q"), 0, QStringLiteral("c2")));
    // Both conversations are brought into memory first, so that the clear has something to forget
    // and to publish.
    await(store.read(C));
    await(store.read(QStringLiteral("u")));
    QList<QList<ChatMessage>> published;
    QObject::connect(
        &store, &ChatStore::conversationChanged, &store, [&](const QString &id, const QList<ChatMessage> &rows) {
            if (id == C)
                published.append(rows);
        });
    // The unified key is passed like a lecture's and must be ignored: both rows are still on disk
    // afterwards.
    await(store.clearLecture(QString(kUnifiedChatKey)));
    EXPECT_EQ(disk->rows.size(), 2);

    await(store.clearLecture(L));
    // One publication with an empty list, so that views let go of the rows. After that the
    // conversation is not held at all, which peek shows as std::nullopt and not as an empty list.
    EXPECT_EQ(published, (QList<QList<ChatMessage>> { {} }));
    EXPECT_EQ(store.peek(C), std::nullopt);
    EXPECT_EQ(disk->rows.size(), 1);
}

TEST_F(ChatStoreTest, ALectureBeingClearedLoadsEmptySoNoLaterWritePutsItsRowsBack)
{
    const QString other = QStringLiteral("other");
    disk->seed(L, C, asked(QStringLiteral("q"), 0, QStringLiteral("c1")));
    disk->seed(L, other, asked(QStringLiteral("q"), 0, QStringLiteral("c2")));
    // A load that began before the clear read rows the clear takes.
    disk->hold(QStringLiteral("loadConversation"));
    std::optional<QList<ChatMessage>> early;
    async::spawn(readInto(store, C, &early), "");
    // The delete is held as well, which keeps the lecture in the state of being cleared while the
    // reads and the new turn below go on.
    disk->hold(QStringLiteral("deleteLecture"));
    bool cleared = false;
    async::spawn(clearInto(store, L, &cleared), "");
    disk->release(QStringLiteral("loadConversation"));
    ASSERT_TRUE(spinUntil([&] { return early.has_value(); }));
    // The load had already begun when the clear came. Had its rows been kept, a later write of
    // this conversation could put them back after the delete.
    EXPECT_TRUE(early->isEmpty());
    EXPECT_TRUE(await(store.read(other)).isEmpty()) << "read while the delete waits";

    // A question asked while the delete still waits is new and must survive it. The old row c2 of
    // the same conversation must not come back with it.
    await(store.addTurn(QStringLiteral("c3"), QStringLiteral("새 질문"), other, at(5), epoch(), L, std::nullopt));
    disk->release(QStringLiteral("deleteLecture"));
    ASSERT_TRUE(spinUntil([&] { return cleared; }));
    settle();
    // Collects client ids rather than a row count, so that the old question and the new one can be
    // told apart.
    QStringList onDisk;
    for (const ChatMessage &row : disk->messagesOf(other))
        onDisk.append(row.clientId.value_or(QString()));
    EXPECT_FALSE(onDisk.contains(QStringLiteral("c2"))) << onDisk.join(u',').toStdString();
    EXPECT_TRUE(onDisk.contains(QStringLiteral("c3")));
    EXPECT_TRUE(disk->messagesOf(C).isEmpty());
}

TEST_F(ChatStoreTest, WatchDeliversTheLoadedRowsThenEveryChange)
{
    disk->seed(L, C, asked(QStringLiteral("q"), 0, QStringLiteral("c1")));
    QList<qsizetype> sizes;
    std::unique_ptr<ChatRowsWatch> watch
        = store.watch(C, [&](const QList<ChatMessage> &rows) { sizes.append(rows.size()); });
    // The loaded rows are awaited first. A turn added earlier could be part of the first delivery,
    // and the sizes would no longer be 1 and 3.
    ASSERT_TRUE(spinUntil([&] { return !sizes.isEmpty(); }));
    await(store.addTurn(QStringLiteral("c2"), QStringLiteral("q"), C, at(5), epoch(), L, std::nullopt));
    EXPECT_EQ(sizes, (QList<qsizetype> { 1, 3 }));
    // The handle owns the watch, so destroying it ends the deliveries: the third turn adds nothing
    // to the list.
    watch.reset();
    await(store.addTurn(QStringLiteral("c3"), QStringLiteral("q"), C, at(6), epoch(), L, std::nullopt));
    EXPECT_EQ(sizes.size(), 2);
}

TEST_F(ChatStoreTest, AWatchWhoseLoadOutlivesAResetStaysSilent)
{
    disk->hold(QStringLiteral("loadConversation"));
    int delivered = 0;
    const std::unique_ptr<ChatRowsWatch> watch = store.watch(C, [&](const QList<ChatMessage> &) { ++delivered; });
    // Lets the watch start its load, so that the reset falls into the middle of it and not before
    // it.
    drainEvents();
    store.reset();
    disk->release(QStringLiteral("loadConversation"));
    // Events are drained before and after the flush to give a late delivery every chance to show
    // up.
    drainEvents();
    await(store.flush());
    drainEvents();
    EXPECT_EQ(delivered, 0);
}

TEST_F(ChatStoreTest, AWatchDeliversTheResetsEmptyRowsAndNothingOfTheNextAccount)
{
    disk->seed(L, C, asked(QStringLiteral("q"), 0, QStringLiteral("c1")));
    QList<qsizetype> sizes;
    const std::unique_ptr<ChatRowsWatch> watch
        = store.watch(C, [&](const QList<ChatMessage> &rows) { sizes.append(rows.size()); });
    ASSERT_TRUE(spinUntil([&] { return !sizes.isEmpty(); }));

    store.reset();
    await(store.addTurn(QStringLiteral("c2"), QStringLiteral("q"), C, at(5), epoch(), L, std::nullopt));

    // One loaded row, then the empty list of the reset. The turn added afterwards has the same
    // conversation id but belongs to the next epoch, so this watch does not see it.
    EXPECT_EQ(sizes, (QList<qsizetype> { 1, 0 }));
}

TEST_F(ChatStoreTest, BetweenAWipesResetAndItsEndTheDiskIsNeitherReadIntoMemoryNorWritten)
{
    // The question is open and the other chat is unified, so each query below would find something
    // if it read the disk.
    disk->seed(L, C, asked(QStringLiteral("q"), 0, QStringLiteral("c1"), ChatDelivery::Sending));
    disk->seed(QString(kUnifiedChatKey), QStringLiteral("u1"), asked(QStringLiteral("q"), 0));
    const qsizetype rowsBefore = disk->rows.size();

    store.resetForWipe();
    // Taken after the reset, so this is the current epoch. The changes below are refused because
    // the store is sealed, not because their epoch is stale.
    const int sealed = epoch();
    EXPECT_TRUE(await(store.read(C)).isEmpty());
    EXPECT_TRUE(await(store.unresolved()).isEmpty());
    EXPECT_FALSE(await(store.latestConversationId(L)).has_value());
    EXPECT_FALSE(await(store.hasLegacy(L)));
    await(store.ensureUnifiedLoaded());
    EXPECT_TRUE(store.unifiedSnapshot().isEmpty());
    await(store.addTurn(QStringLiteral("c2"), QStringLiteral("q"), C, at(5), sealed, L, std::nullopt));
    await(store.createConversation(sealed, QStringLiteral("new"), L));
    settle();
    EXPECT_EQ(disk->rows.size(), rowsBefore);
    EXPECT_FALSE(disk->records.contains(QStringLiteral("new")));
    EXPECT_FALSE(store.peek(C).has_value()) << "nothing loaded while sealed is kept";

    // The same conversation now loads its row. An empty result remembered from the sealed time
    // would have hidden it.
    store.openAfterWipe();
    EXPECT_EQ(await(store.read(C)).size(), 1);
    await(store.ensureUnifiedLoaded());
    EXPECT_EQ(store.unifiedSnapshot().size(), 1) << "the unified load of the sealed stretch did not count";
}

TEST_F(ChatStoreTest, LatestConversationPrefersTheDiskOnlyWhenStrictlyNewer)
{
    disk->seed(L, QStringLiteral("memory"), asked(QStringLiteral("q"), 10));
    // Reading puts this conversation into memory. The others are only seeded on disk, so the query
    // has to compare the two sides.
    await(store.read(QStringLiteral("memory")));
    // The disk's newest is the other conversation with an equal time: memory wins the tie.
    disk->seed(L, QStringLiteral("disk-same"), asked(QStringLiteral("q"), 10));
    EXPECT_EQ(await(store.latestConversationId(L)), QStringLiteral("memory"));

    // One second newer is enough: 11 on disk beats 10 in memory, although this conversation was
    // never read.
    disk->seed(L, QStringLiteral("disk-newer"), asked(QStringLiteral("q"), 11));
    EXPECT_EQ(await(store.latestConversationId(L)), QStringLiteral("disk-newer"));
    EXPECT_EQ(await(store.latestConversationId(QStringLiteral("other"))), std::nullopt);
}

// A screen's refresh asks these while it builds; a reset inside would publish empty snapshots into that refresh.
TEST_F(ChatStoreTest, AfterAnAccountSwitchTheReadOnlyQueriesAnswerEmptyAndTheNextChangeResets)
{
    test::ScopedAccountBoundary accounts;
    accounts.boundary.setAccountId(QStringLiteral("A"));
    const QString U = QString(kUnifiedChatKey);
    disk->seed(L, C, asked(QStringLiteral("q"), 0, QStringLiteral("c1")));
    await(store.read(C));
    await(store.createConversation(epoch(), QStringLiteral("u1"), U));
    await(store.addTurn(
        QStringLiteral("c2"), QStringLiteral("q"), QStringLiteral("u1"), at(1), epoch(), U, ChatScope::all()));
    const int before = epoch();
    int published = 0;
    // Counts publications of any conversation, since a reset inside a query would publish an empty
    // list for those in memory.
    QObject::connect(&store, &ChatStore::conversationChanged, &store, [&] { ++published; });

    // The account changes at the boundary only and the store is not told. Each query has to notice
    // by itself that its rows belong to someone else.
    accounts.boundary.openBoundary();
    accounts.boundary.setAccountId(QStringLiteral("B"));
    EXPECT_EQ(store.peek(C), std::nullopt);
    EXPECT_TRUE(store.unifiedSnapshot().isEmpty());
    EXPECT_TRUE(store.unifiedAwaitingConfirm().isEmpty());
    // The epoch is answered as if the reset had already happened, so that a caller can use it for
    // its next change.
    const int next = store.accountEpoch();
    EXPECT_EQ(next, before + 1);
    EXPECT_EQ(published, 0) << "nothing published from a query";

    disk->seed(L, QStringLiteral("b-chat"), asked(QStringLiteral("B의 질문"), 2, QStringLiteral("c3")));
    // This first change carries out the pending reset and is then accepted. The reset must end on
    // the epoch promised above; one step further would make the caller's number stale.
    EXPECT_TRUE(await(store.addTurn(
        QStringLiteral("c4"), QStringLiteral("q"), QStringLiteral("b-chat"), at(3), next, L, std::nullopt)))
        << "a change made with the promised epoch is taken";
    EXPECT_EQ(store.accountEpoch(), next);
    EXPECT_EQ(store.peek(C), std::nullopt) << "A's rows went with the reset";
}

TEST_F(ChatStoreTest, LatestConversationIsNeverOneMemoryHoldsAsGone)
{
    // A drop whose disk delete failed leaves the rows on disk, newest of the lecture.
    disk->seed(L, QStringLiteral("dropped"), asked(QStringLiteral("q"), 20));
    // The rows stay on disk although memory has the conversation as gone. The disk's own answer
    // for the newest is therefore wrong and has to be passed over.
    disk->failNext(QStringLiteral("deleteConversation"));
    EXPECT_ANY_THROW(await(store.dropConversation(epoch(), QStringLiteral("dropped"), true)));
    EXPECT_EQ(await(store.latestConversationId(L)), std::nullopt) << "nothing else in memory or on disk";

    disk->seed(L, QStringLiteral("kept"), asked(QStringLiteral("q"), 10));
    await(store.read(QStringLiteral("kept")));
    // The gone conversation is dated 20 and this one 10: the older one wins because it is the only
    // one still there.
    EXPECT_EQ(await(store.latestConversationId(L)), QStringLiteral("kept"));
}

TEST_F(ChatStoreTest, AdoptingLegacyRowsKeepsOnlyWhatTheServerHoldsOnce)
{
    // Legacy rows belong to a lecture but to no conversation. The keys returned by seed are kept
    // to see which of the two equal questions survives.
    const qint64 first = disk->seed(L, std::nullopt, asked(QStringLiteral("같은 질문"), 0));
    disk->seed(L, std::nullopt, answered(QStringLiteral("답"), 1));
    const qint64 repeat = disk->seed(L, std::nullopt, asked(QStringLiteral("같은 질문"), 2));
    EXPECT_TRUE(await(store.hasLegacy(L)));

    // The server has the question once, so it accounts for only one of the two equal rows. Three
    // legacy rows become two: the first question and the answer move to the conversation, and the
    // repeat is deleted.
    await(store.adoptLegacy(epoch(), L, C,
        QList<ChatMessage> { asked(QStringLiteral("같은 질문"), 0), answered(QStringLiteral("답"), 1) }));
    settle();
    EXPECT_EQ(store.peek(C)->size(), 2);
    EXPECT_FALSE(disk->rows.contains(repeat));
    ASSERT_TRUE(disk->rows.contains(first));
    // The row keeps its key and only gains a conversation id, so it was moved and not written a
    // second time.
    EXPECT_EQ(disk->rows.value(first).conversationId, C);
    EXPECT_FALSE(await(store.hasLegacy(L)));
}

TEST_F(ChatStoreTest, AdoptingWithoutServerRowsTakesEveryLegacyRow)
{
    disk->seed(L, std::nullopt, asked(QStringLiteral("a"), 0));
    disk->seed(L, std::nullopt, asked(QStringLiteral("a"), 1));
    // Without a server list there is nothing to compare with, so even rows with equal text are all
    // taken.
    await(store.adoptLegacy(epoch(), L, C, std::nullopt));
    settle();
    EXPECT_EQ(disk->messagesOf(C).size(), 2);
}

TEST_F(ChatStoreTest, DiscardingLegacyRowsEmptiesTheirWatchAndDeletesThem)
{
    disk->seed(L, std::nullopt, asked(QStringLiteral("a"), 0));
    disk->seed(QStringLiteral("L2"), std::nullopt, asked(QStringLiteral("b"), 0));
    QList<qsizetype> sizes;
    const std::unique_ptr<ChatRowsWatch> watch
        = store.watchLegacy(L, [&](const QList<ChatMessage> &rows) { sizes.append(rows.size()); });
    ASSERT_TRUE(spinUntil([&] { return !sizes.isEmpty(); }));

    const int before = epoch();
    store.reset();
    // The epoch was read before the reset, so this discard belongs to the account before and must
    // leave both rows alone.
    await(store.discardLegacy(before, L));
    settle();
    EXPECT_EQ(disk->rows.size(), 2) << "a stale epoch discards nothing";

    await(store.discardLegacy(epoch(), L));
    settle();
    // Loaded, then emptied by the reset, which ends the watch: the new epoch's discard reaches it no more.
    EXPECT_EQ(sizes, (QList<qsizetype> { 1, 0 }));
    // The row left is that of L2: a discard reaches one lecture only.
    EXPECT_EQ(disk->rows.size(), 1);
    EXPECT_FALSE(await(store.hasLegacy(L)));
}

TEST_F(ChatStoreTest, UnifiedConversationsLoadOncePerAccountEpoch)
{
    disk->seed(QString(kUnifiedChatKey), QStringLiteral("u1"), asked(QStringLiteral("q"), 0));
    await(store.ensureUnifiedLoaded());
    // The second call finds the load done and does not ask the disk. The reset below clears that
    // mark, so the count then goes to 2.
    await(store.ensureUnifiedLoaded());
    EXPECT_EQ(disk->calls.count(QStringLiteral("unifiedConversationIds")), 1);
    EXPECT_EQ(store.unifiedSnapshot().size(), 1);

    store.reset();
    EXPECT_TRUE(store.unifiedSnapshot().isEmpty());
    await(store.ensureUnifiedLoaded());
    EXPECT_EQ(disk->calls.count(QStringLiteral("unifiedConversationIds")), 2);
    EXPECT_EQ(store.unifiedSnapshot().size(), 1);
}

TEST_F(ChatStoreTest, AUnifiedChatStaysPhoneOnlyUntilAServerListNamesIt)
{
    const QString U = QString(kUnifiedChatKey);
    await(store.createConversation(epoch(), QStringLiteral("u1"), U));
    await(store.addTurn(
        QStringLiteral("c1"), QStringLiteral("q"), QStringLiteral("u1"), at(0), epoch(), U, ChatScope::all()));
    EXPECT_TRUE(store.unifiedSnapshot().at(0).phoneOnly);
    EXPECT_TRUE(store.unifiedAwaitingConfirm().isEmpty()) << "not on the server yet";

    // Being on the server is not enough to lose the phone-only mark. The chat only becomes one
    // that waits for confirmation, until a server list names it.
    await(store.updateRecord(
        epoch(), QStringLiteral("u1"), U, [](const ChatConvRecord &r) { return r.copyWith({ .onServer = true }); }));
    EXPECT_TRUE(store.unifiedSnapshot().at(0).phoneOnly);
    EXPECT_EQ(store.unifiedAwaitingConfirm(), QStringList { QStringLiteral("u1") });

    // A list that was asked for before a change of account can arrive after it. Its epoch is one
    // behind, so it must not confirm a chat of the current account.
    store.markUnifiedSeen(epoch() - 1, { QStringLiteral("u1") });
    EXPECT_TRUE(store.unifiedSnapshot().at(0).phoneOnly) << "a list of the account before names nothing";
    store.markUnifiedSeen(epoch(), { QStringLiteral("u1") });
    EXPECT_FALSE(store.unifiedSnapshot().at(0).phoneOnly);
    EXPECT_TRUE(store.unifiedAwaitingConfirm().isEmpty());
}

TEST_F(ChatStoreTest, ChangesOfUnifiedChatsInOneStretchGiveOneEvent)
{
    const QString U = QString(kUnifiedChatKey);
    await(store.createConversation(epoch(), QStringLiteral("u1"), U));
    // Delivers the event of the creation before counting starts; otherwise it would be counted
    // below.
    drainEvents();
    int events = 0;
    QObject::connect(&store, &ChatStore::unifiedChanged, &store, [&] { ++events; });
    // Both in one synchronous stretch: the conversation is in memory, so the turn lands without waiting.
    async::spawn(store.addTurn(QStringLiteral("c1"), QStringLiteral("q"), QStringLiteral("u1"), at(0), epoch(), U, {}),
        QString());
    // Proves that the turn landed within the spawn call. Had it waited, the reset would not share
    // a stretch with it and the count below would mean nothing.
    ASSERT_EQ(store.peek(QStringLiteral("u1"))->size(), 2);
    store.reset();
    // The event is posted and not sent at once. Running the posted turns delivers a single one for
    // both the added turn and the reset.
    async::runPostedTurns();
    EXPECT_EQ(events, 1);
}

TEST_F(ChatStoreTest, StartUpFindsTheOpenRowsOfEveryConversationInMemory)
{
    disk->seed(L, C, asked(QStringLiteral("q"), 0, QStringLiteral("c1"), ChatDelivery::Sending));
    disk->seed(L, std::nullopt, asked(QStringLiteral("legacy"), 0, std::nullopt, ChatDelivery::Sending));
    disk->seed(L, QStringLiteral("other"), answered(QStringLiteral(""), 0, std::nullopt, ChatGeneration::Finishing));
    // This call has to come first: it brings the open conversations into memory, where the two
    // queries below look. The legacy question is also Sending but has no conversation, so two rows
    // are found and not three.
    const QList<ChatStore::UnresolvedRow> open = await(store.unresolved());
    ASSERT_EQ(open.size(), 2);
    // Only the Finishing answer waits for a history. The open question in the other conversation
    // has a client id, so its state can be asked for by that id.
    EXPECT_EQ(store.awaitingHistory(), (QList<ChatStore::ConversationRef> { { "other", L } }));
    EXPECT_TRUE(store.hasUnresolvedWithoutClientId(QStringLiteral("other")));
    EXPECT_FALSE(store.hasUnresolvedWithoutClientId(C));
}

} // namespace
} // namespace tavoni::test
