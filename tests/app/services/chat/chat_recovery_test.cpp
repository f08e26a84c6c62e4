/*
 * Drives ChatRecovery with scripted server answers and hand-moved time, and checks where each turn
 * ends up, what the owner is told and whether the question stays watched. A test writes a turn
 * into the store, hands it to recovery with track, then either queues an answer and forces a check
 * or moves time to the next due one. Recovery reads through the fixture's readState, whose two
 * counters tell the tests when an answer has come in. Store, fake server and timers belong to one
 * test bed, so stored turns, request counts and due times describe the same run. The restart test
 * adds a second store over the same database.
 */
#include "app/models/chat/chat_turn_column.h"
#include "app/services/chat/chat_recovery.h"
#include "app/services/chat/chat_repository.h"
#include "app/services/chat/database_chat_disk.h"
#include "tests/support/chat_test_bed.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::FakeChatConversation;
using fakebackend::Reply;
using test::await;

// Scripted answers and faults are registered under this pattern, so they aren't tied to one
// question. Requests are counted by the concrete path instead, which stateRequests builds.
constexpr char stateRoute[] = "/api/v1/chat/questions/:clientMessageId";
const QString recoveryLecture = QStringLiteral("lecture-1");

/// What recovery told its service, in order.
class RecordingRecoveryOwner final : public ChatRecoveryOwner
{
public:
    // Each call becomes one line holding its kind, the conversation and any text, so a single list
    // comparison checks content and order together.
    void recoveryConversationGone(const QString &conversationId) override { told << "gone " + conversationId; }
    void recoveryReturnText(const QString &conversationId, const QString &text) override
    {
        told << "text " + conversationId + " " + text;
    }
    // The first argument is not recorded, so no expectation here covers it.
    void recoveryWantsSync(const QString &, const QString &conversationId) override
    {
        told << "sync " + conversationId;
    }

    QStringList told;
};

/// Recovery against the fake chat routes, over the real database, with hand-moved time. Each question lives in a
/// conversation of its own that the fake server knows.
class ChatRecoveryTest : public ::testing::Test
{
protected:
    // The body runs after the members are initialised, so renew() can already use the bed, the
    // repository and the owner declared further down.
    ChatRecoveryTest() { renew(); }
    // A read still under way would count into a fixture that is gone.
    ~ChatRecoveryTest() override
    {
        // A read counts as answered whether it returns or throws, so the two counters meet as soon
        // as nothing is under way.
        test::spinUntil([this] { return answeredReads == startedReads; });
    }

    /// A fresh recovery; the one before is closed with its timers.
    void renew()
    {
        // The old recovery has to go before the new one is built. A plain assignment would
        // construct the second while the first still had its timers, and both would count in the
        // shared pendingCount().
        recovery.reset();
        recovery = std::make_unique<ChatRecovery>(
            *bed.store,
            [this](QString clientId, QString conversationId) { return readState(clientId, conversationId); }, owner);
    }
    /// The repository's reader, counting the answers it took in.
    QCoro::Task<std::optional<ChatQuestionState>> readState(QString clientId, QString conversationId)
    {
        // Counted before the first suspension, so the destructor can't miss a read that is waiting
        // for its answer. The ids are taken by value because they must live as long as the
        // coroutine, not just as long as the call.
        ++startedReads;
        std::optional<ChatQuestionState> state;
        // A failed read has to count too: the back-off test waits on answeredReads while the route
        // answers 400. The exception is passed on so that recovery still sees the failure.
        try {
            QCoro::Task<std::optional<ChatQuestionState>> reading
                = repository.fetchQuestionState(std::move(clientId), std::move(conversationId));
            state = co_await reading;
        } catch (...) {
            ++answeredReads;
            throw;
        }
        ++answeredReads;
        co_return state;
    }
    // Adds the conversation to the fake server on the first ask and remembers its id. Later calls
    // with the same client id give the same conversation, so tests can use this both to place a
    // turn and to name it.
    QString conversationOf(const QString &clientId)
    {
        if (!conversations.contains(clientId)) {
            FakeChatConversation known;
            known.lectureIds = { recoveryLecture.toStdString() };
            conversations.insert(clientId, QString::fromStdString(bed.chats.addConversation(bed.user, known)));
        }
        return conversations.value(clientId);
    }
    /// A turn of this device in the grid column `column` (checking or finishing).
    void givenTurn(const QString &clientId, ChatTurnColumn column)
    {
        // Read once and used for both writes below, so the added turn and its change belong to the
        // same account epoch.
        const int epoch = bed.store->accountEpoch();
        await(bed.store->addTurn(clientId, QStringLiteral("핵심이 뭐예요?"), conversationOf(clientId),
            time::Instant::fromSeconds(0), epoch, recoveryLecture, std::nullopt));
        // A column is not stored but derived by columnOf from the question and the answer, so it
        // has to be built from its parts. Checking is an Unconfirmed question; finishing is a Sent
        // question whose answer is Finishing and already holds some text.
        ChatStore::TurnChange change;
        change.question = [column](const ChatMessage &q) {
            ChatMessage next = q;
            next.delivery = column == ChatTurnColumn::checking ? ChatDelivery::Unconfirmed : ChatDelivery::Sent;
            return next;
        };
        // Relies on addTurn having left an answer row beside the question, hence the dereference
        // without a check.
        change.answer = [column](const std::optional<ChatMessage> &a) {
            ChatMessage next = *a;
            if (column == ChatTurnColumn::finishing) {
                next.generation = ChatGeneration::Finishing;
                next.content = QStringLiteral("앞부분");
            }
            return std::optional(next);
        };
        await(bed.store->updateTurn(epoch, conversationOf(clientId), clientId, change));
    }
    std::optional<ChatStore::Turn> turnOf(const QString &clientId)
    {
        return await(bed.store->turn(conversationOf(clientId), clientId));
    }
    // Gives nullopt both when the store has no such turn and when columnOf finds no column for it.
    // A turn without an answer row is passed on as a null pointer.
    std::optional<ChatTurnColumn> columnNow(const QString &clientId)
    {
        const std::optional<ChatStore::Turn> turn = turnOf(clientId);
        return turn ? columnOf(turn->question, turn->answer ? &*turn->answer : nullptr) : std::nullopt;
    }
    std::size_t stateRequests(const QString &clientId) const
    {
        return bed.backend.requestsTo("GET", "/api/v1/chat/questions/" + clientId.toStdString()).size();
    }
    /// The server's next answer about a question.
    void serverSays(const char *state)
    {
        // refuseNext replaces the route's next answer whatever its status, so it serves for a 200
        // as well. The ids go out with every state, even "absent"; the table looks for them only
        // in turns taken from checking to finishing.
        bed.chats.refuseNext("GET", stateRoute,
            Reply::json(
                200, std::string(R"({"state":")") + state + R"(","question_id":"msg_90","answer_id":"msg_91"})"));
    }
    /// Runs one check at once and waits until it is over: the next one is due, or the watch ended.
    void checkOnce(const QString &clientId)
    {
        // Taken before the check starts, so that even a quick answer is seen as a new one.
        const int before = answeredReads;
        recovery->checkNow(conversationOf(clientId));
        // Once the answer is in, no request's own timers wait any more: a pending timer is the next check's.
        ASSERT_TRUE(test::spinUntil([&] {
            // The second half covers a watch that ended: such a question leaves no timer, and
            // waiting for a pending one alone would run into the spin's limit.
            return answeredReads > before
                && (bed.time->timers.pendingCount() > 0 || !recovery->watchedQuestions().contains(clientId));
        }));
        test::drainEvents();
    }

    // The declaration order matters. The repository is built from the bed's api and the ledger,
    // and recovery, declared after the owner, the repository and the bed, is destroyed before
    // them.
    test::ChatTestBed bed;
    QHash<QString, QString> conversations;
    ListParseLedger ledger;
    ChatRepository repository { *bed.api, ledger };
    RecordingRecoveryOwner owner;
    std::unique_ptr<ChatRecovery> recovery;
    int startedReads = 0;
    int answeredReads = 0;
};

// Each row puts a turn in one column, feeds it the listed states one check at a time, and compares
// column, watch and owner calls. A fresh recovery and a client id of its own (q1, q2 and so on)
// keep one row's absents out of the next.
TEST_F(ChatRecoveryTest, eachServerStateMovesTheTurnAsItSays)
{
    using Column = ChatTurnColumn;
    struct Case
    {
        const char *name;
        Column from;
        std::vector<const char *> states;
        std::optional<Column> to;
        bool watched;
        // "<c>" stands for the row's conversation, whose id is known only once the fake server has
        // handed it out.
        QStringList told;
    };
    const QString q = QStringLiteral("q");
    // Two absents in a row end in notSent. With absent, in_progress, absent, the middle answer
    // takes the turn to finishing and the last one brings it back to checking as a first absent,
    // so it stays watched. A gone conversation leaves the column as it was, because the owner is
    // told instead.
    const Case cases[] = {
        { "one absent is borne", Column::checking, { "absent" }, Column::checking, true, {} },
        { "two absents in a row: not reached", Column::checking, { "absent", "absent" }, Column::notSent, false, {} },
        { "an answer between two absents counts them afresh", Column::checking, { "absent", "in_progress", "absent" },
            Column::checking, true, {} },
        { "absent while finishing: back to checking", Column::finishing, { "absent" }, Column::checking, true, {} },
        { "in progress: taken, still watched", Column::checking, { "in_progress" }, Column::finishing, true, {} },
        { "answered: pulled, still watched", Column::checking, { "answered" }, Column::finishing, true,
            { "sync <c>" } },
        { "failed", Column::finishing, { "failed" }, Column::incomplete, false, { "sync <c>" } },
        { "superseded: the text goes back", Column::checking, { "superseded" }, Column::superseded, false,
            { "text <c> 핵심이 뭐예요?", "sync <c>" } },
        { "conversation gone", Column::finishing, { "conversation_gone" }, Column::finishing, false, { "gone <c>" } },
        { "a state of another kind", Column::checking, { "pondering" }, Column::checking, true, {} },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString clientId = q + QString::number(++n);
        renew();
        givenTurn(clientId, c.from);
        // The owner is shared by the rows and survives renew(), so the calls of the row before
        // must be cleared.
        owner.told.clear();
        recovery->track(recoveryLecture, conversationOf(clientId), clientId);
        // The answer is queued before the check, which asks at once and would otherwise meet the
        // fake route's own answer.
        for (const char *state : c.states) {
            serverSays(state);
            checkOnce(clientId);
        }
        EXPECT_EQ(columnNow(clientId), c.to);
        EXPECT_EQ(recovery->watchedQuestions().contains(clientId), c.watched);
        QStringList told = c.told;
        told.replaceInStrings(QStringLiteral("<c>"), conversationOf(clientId));
        EXPECT_EQ(owner.told, told);
        if (c.from == Column::checking && c.to == Column::finishing) {
            // Taken by the server: the turn carries its ids and the conversation is known there.
            EXPECT_EQ(turnOf(clientId)->question.id, QStringLiteral("msg_90"));
            EXPECT_EQ(turnOf(clientId)->answer->id, QStringLiteral("msg_91"));
            EXPECT_TRUE(await(bed.store->record(conversationOf(clientId)))->onServer);
        }
        if (c.to == Column::superseded) {
            ASSERT_TRUE(turnOf(clientId)->answer.has_value());
            // The reply did carry answer_id msg_91, so this shows that the id is not written into
            // a superseded turn.
            EXPECT_EQ(turnOf(clientId)->answer->id.value_or("none").toStdString(), "none")
                << "only its generation changes";
        }
    }
}

TEST_F(ChatRecoveryTest, aFailingStateRouteIsAskedAgainAlongTheBackoffForAsLongAsTheTurnIsOpen)
{
    // Refused in a way the client does not retry, so each check is one request.
    bed.backend.setFaults(
        fakebackend::FaultScenario().always("GET", stateRoute, fakebackend::Fault::withStatus(400, "BAD_REQUEST")));
    givenTurn(QStringLiteral("q"), ChatTurnColumn::checking);
    recovery->track(recoveryLecture, conversationOf(QStringLiteral("q")), QStringLiteral("q"));

    std::vector<std::chrono::seconds> checkedAt;
    // Nine checks are enough to reach the longest gap and see it repeated four times.
    for (int checks = 1; checks <= 9; ++checks) {
        // Between checks only the next check's timer waits: the request before has been answered.
        ASSERT_TRUE(
            test::spinUntil([&] { return answeredReads == checks - 1 && bed.time->timers.pendingCount() == 1; }));
        // Advancing by exactly the time left fires this one check and leaves elapsed() at its due
        // time, so the list holds scheduled times and not real ones.
        bed.time->advance(*bed.time->timers.nextDueIn());
        ASSERT_TRUE(test::spinUntil([&] { return stateRequests(QStringLiteral("q")) == std::size_t(checks); }));
        checkedAt.push_back(std::chrono::duration_cast<std::chrono::seconds>(bed.time->elapsed()));
    }
    // The gaps are 2, 5, 15, 30 and 60 seconds and then 120 each time: 2 + 5 = 7, 7 + 15 = 22, 22
    // + 30 = 52, 52 + 60 = 112, 112 + 120 = 232.
    EXPECT_EQ(checkedAt, (std::vector<std::chrono::seconds> { 2s, 7s, 22s, 52s, 112s, 232s, 352s, 472s, 592s }));
    // Nine failures leave the turn where it was. An error is not taken for an absent, two of which
    // would have made it notSent.
    EXPECT_EQ(columnNow(QStringLiteral("q")), ChatTurnColumn::checking);
}

TEST_F(ChatRecoveryTest, aCheckAskedForDuringACheckMakesExactlyOneMore)
{
    givenTurn(QStringLiteral("q"), ChatTurnColumn::checking);
    Reply slow = Reply::json(200, R"({"state":"in_progress"})");
    // Keeps the first check under way while two more are asked for below.
    slow.delay = 300ms;
    bed.chats.refuseNext("GET", stateRoute, slow);
    recovery->track(recoveryLecture, conversationOf(QStringLiteral("q")), QStringLiteral("q"));

    recovery->checkNow();
    ASSERT_TRUE(test::spinUntil([&] { return stateRequests(QStringLiteral("q")) == 1; }));
    // One ask covers everything watched and the other names the conversation, so both forms are
    // seen to merge into a single follow-up. They come only after the first request has reached
    // the server; earlier they would not fall within a running check.
    recovery->checkNow();
    recovery->checkNow(conversationOf(QStringLiteral("q")));
    ASSERT_TRUE(test::spinUntil([&] { return stateRequests(QStringLiteral("q")) == 2; }));
    // Long enough for a third check to have come, had one been asked for.
    test::spinUntil([] { return false; }, 500ms);
    // The next scheduled check can't add to the count, since nothing moves the time here.
    EXPECT_EQ(stateRequests(QStringLiteral("q")), 2u);
}

TEST_F(ChatRecoveryTest, afterARestartWhatWasUnderWayIsAskedAboutExceptTheSamplesWhichIsNotSent)
{
    givenTurn(QStringLiteral("ordinary"), ChatTurnColumn::checking);
    const int epoch = bed.store->accountEpoch();
    // Left sending when the app stopped.
    await(bed.store->addTurn(QStringLiteral("left"), QStringLiteral("질문"), conversationOf(QStringLiteral("left")),
        time::Instant::fromSeconds(1), epoch, recoveryLecture, std::nullopt));
    await(bed.store->addTurn(QStringLiteral("sample"), QStringLiteral("질문"), QStringLiteral("sample"),
        time::Instant::fromSeconds(1), epoch, QStringLiteral("sample_lecture"), std::nullopt));
    // Waits until the rows are written; without it the second store could read the database before
    // they are there.
    await(bed.store->flush());

    // The next run: a new store over the same database.
    ChatStore store(std::make_shared<DatabaseChatDisk>());
    RecordingRecoveryOwner nextOwner;
    // Uses the fixture's reader, so the fixture's destructor waits for the reads of this local
    // recovery too.
    ChatRecovery next(
        store, [this](QString clientId, QString conversationId) { return readState(clientId, conversationId); },
        nextOwner);
    await(next.resumeFromDisk());

    // The order counts in this comparison: "left" comes first although "ordinary" was added before
    // it.
    EXPECT_EQ(next.watchedQuestions(), (QStringList { "left", "ordinary" }));
    // No time is advanced before this, so resuming asks at once and doesn't wait for the first
    // step of the back-off.
    ASSERT_TRUE(test::spinUntil(
        [&] { return stateRequests(QStringLiteral("left")) == 1 && stateRequests(QStringLiteral("ordinary")) == 1; }));
    const std::optional<ChatStore::Turn> left
        = await(store.turn(conversationOf(QStringLiteral("left")), QStringLiteral("left")));
    // It was still Sending on disk, which doesn't tell whether the server got it, so it becomes
    // Unconfirmed and is asked about.
    EXPECT_EQ(left->question.delivery, ChatDelivery::Unconfirmed);
    const std::optional<ChatStore::Turn> sample = await(store.turn(QStringLiteral("sample"), QStringLiteral("sample")));
    // The sample's question is settled without asking the server: it becomes NotSent and loses its
    // answer row.
    EXPECT_EQ(sample->question.delivery, ChatDelivery::NotSent);
    EXPECT_EQ(sample->question.notSentReason, ChatNotSentReason::NotReached);
    EXPECT_FALSE(sample->answer);
    EXPECT_EQ(stateRequests(QStringLiteral("sample")), 0u);
    // Both objects are local to this test, so the checks are ended and the last writes waited for
    // before they go out of scope.
    next.close();
    await(store.flush());
}

TEST_F(ChatRecoveryTest, aClosedRecoveryNeitherChecksNorWatches)
{
    givenTurn(QStringLiteral("q"), ChatTurnColumn::checking);
    recovery->track(recoveryLecture, conversationOf(QStringLiteral("q")), QStringLiteral("q"));
    // Closing between two calls of track covers both sides: the question already watched is let
    // go, and the later call takes nothing up.
    recovery->close();
    recovery->track(recoveryLecture, conversationOf(QStringLiteral("q")), QStringLiteral("q"));
    recovery->checkNow();
    // Ten minutes is longer than the nine checks of the back-off test take (592 s), so a timer
    // left behind would have fired.
    bed.time->advance(10min);
    test::drainEvents();

    EXPECT_TRUE(recovery->watchedQuestions().isEmpty());
    EXPECT_EQ(bed.time->timers.pendingCount(), 0);
    EXPECT_EQ(stateRequests(QStringLiteral("q")), 0u);
}

} // namespace
} // namespace tavoni
