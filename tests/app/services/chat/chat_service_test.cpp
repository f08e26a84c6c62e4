/*
 * Drives the chat service end to end against a scripted HTTP server, a real store and a clock the
 * tests move by hand. Each test scripts the next answer or refusal, sends a question, then
 * compares three things: the result of the send, the turn left in the store, and the requests the
 * server recorded. Follow-up work runs in the background, so a test moves time first, waits for
 * the effect next and only then counts requests. Gates shared with the server's script hold a
 * stream open while the test changes something in the middle of a send.
 */
#include "app/core/list_parse_ledger.h"
#include "app/models/sample_lecture_id.h"
#include "app/services/chat/chat_service.h"
#include "platform/async/future.h"
#include "tests/support/chat_test_bed.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::FakeChatAnswer;
using fakebackend::FakeChatConversation;
using fakebackend::FakeChatTurn;
using fakebackend::GoAhead;
using fakebackend::Reply;
using test::await;

constexpr char serviceStreamRoute[] = "/api/v1/chat/stream";
const QString serviceLecture = QStringLiteral("lecture-1");

// Turns a result into a word so that a failed comparison prints something readable. The names are
// picked by the index of the alternative held, so they must stand in the same order as the
// alternatives of ChatSendResult; a new alternative needs its name at the same place.
const char *resultName(const ChatSendResult &result)
{
    static const char *const names[]
        = { "Dropped", "BusyConversation", "Superseded", "ConversationGone", "NotSent", "NeedsRecovery", "Finished" };
    return names[result.index()];
}

std::string event(const std::string &json)
{
    return "data: " + json + "\n";
}

/// A stream that sends the acceptance and then waits for `held` before its last token and the done event.
Reply heldAfterAcceptance(const FakeChatTurn &turn, const std::shared_ptr<GoAhead> &held)
{
    Reply reply;
    reply.contentType = "text/event-stream";
    reply.script.push_back({ event(turn.acceptance), 0ms, nullptr });
    // The gate sits on the token, after the acceptance: a test can see the turn accepted and
    // streaming, change something, and only then let the answer end.
    reply.script.push_back({ event(R"({"token":"늦은 글"})"), 0ms, held });
    reply.script.push_back({ event(turn.done), 0ms, nullptr });
    return reply;
}

QJsonObject bodyOf(const fakebackend::RecordedRequest &request)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

/// The chat service against the fake chat routes, over the real database, with hand-moved time.
class ChatServiceTest : public ::testing::Test
{
protected:
    // Every answer is the same three tokens unless a test shapes the stream. The blanks belong to
    // the tokens, so a whole answer reads "하나 둘 셋", and a partial one can be told from it.
    ChatServiceTest()
    {
        bed.chats.setAnswerWriter([](const std::string &, const std::string &) {
            FakeChatAnswer answer;
            answer.tokens = { "하나 ", "둘 ", "셋" };
            return answer;
        });
        renew();
    }

    /// A fresh service; the one before is closed.
    void renew()
    {
        // The new service is built before the assignment destroys the old one, so both exist for a
        // moment over the same store, api and ledger. What the store holds survives a renewal.
        service
            = std::make_unique<ChatService>(*bed.store, *bed.api, ledger, [] { return QStringLiteral("# 샘플 노트"); });
    }
    QString knownConversation()
    {
        // The conversation is made on the server only. The local store has no record of it until a
        // send or createConversation makes one, which is why callers pass false for the new-chat
        // argument of send.
        FakeChatConversation known;
        known.lectureIds = { serviceLecture.toStdString() };
        return QString::fromStdString(bed.chats.addConversation(bed.user, known));
    }
    std::optional<ChatStore::Turn> turnOf(const QString &conversationId, const QString &clientId)
    {
        return await(bed.store->turn(conversationId, clientId));
    }
    // Counts the checks of one question by its exact path. The backend's record is not emptied
    // between the cases of a looped test, so each case needs its own client id.
    std::size_t stateRequests(const QString &clientId) const
    {
        return bed.backend.requestsTo("GET", "/api/v1/chat/questions/" + clientId.toStdString()).size();
    }
    std::size_t historyRequests(const QString &conversationId) const
    {
        return bed.backend.requestsTo("GET", "/api/v1/chat/conversations/" + conversationId.toStdString() + "/messages")
            .size();
    }
    /// Moves time by `by` and waits until the work it set off is over: the next timer due is `next` (none: no timer
    /// waits any more). While a request is under way its own time-outs are due first.
    bool advanceTo(time::Micros by, std::optional<time::Micros> next)
    {
        // A bare advance is not enough: the timers fire, but the requests they start finish later.
        // Comparing the next due time exactly also proves which back-off step was armed;
        // std::nullopt means the watch has ended.
        bed.time->advance(by);
        return test::spinUntil([&] { return bed.time->timers.nextDueIn() == next; });
    }

    // The order of these members matters. The service is declared last and so is destroyed first,
    // while the store, the api and the ledger it was built with still exist.
    test::ChatTestBed bed;
    ListParseLedger ledger;
    std::unique_ptr<ChatService> service;
};

TEST_F(ChatServiceTest, aStreamDroppedAfterAcceptanceIsFollowedUntilHistoryBringsTheWholeAnswer)
{
    const auto written = std::make_shared<GoAhead>();
    // Holding the answer is separate from dropping the stream: the connection ends, yet the server
    // still reports the question as in progress until `written` is released.
    bed.chats.holdNextAnswer(written);
    bed.chats.shapeNextStream([](const FakeChatTurn &t) {
        Reply reply;
        reply.contentType = "text/event-stream";
        // Acceptance and first token arrive in one piece and the connection then drops without a
        // done event. The send therefore knows the question was taken but cannot know the whole
        // answer.
        reply.script.push_back({ event(t.acceptance) + event(R"({"token":"하나 "})"), 0ms, nullptr });
        reply.dropAtEnd = true;
        return reply;
    });
    const QString c = QStringLiteral("c-drop");
    EXPECT_STREQ(resultName(await(service->send(QStringLiteral("q"), QStringLiteral("질문"), c, true, serviceLecture))),
        "NeedsRecovery");
    EXPECT_EQ(turnOf(c, "q")->answer->generation, ChatGeneration::Finishing);

    // The server is still writing: the first check, at 2 s, reads "in_progress" and changes nothing.
    bed.time->advance(2s - 1ms);
    EXPECT_EQ(stateRequests("q"), 0u);
    ASSERT_TRUE(advanceTo(1ms, 5s));
    EXPECT_EQ(stateRequests("q"), 1u);
    EXPECT_EQ(turnOf(c, "q")->answer->generation, ChatGeneration::Finishing);
    EXPECT_EQ(historyRequests(c), 0u);

    // Written meanwhile: the check at 7 s reads "answered" and pulls the history, which ends the answer.
    written->release();
    // Delays count from the check before, not from the send: 2 s, then 5 s more makes 7 s, and the
    // 15 s step that is now armed would fall at 22 s.
    ASSERT_TRUE(advanceTo(5s, 15s));
    EXPECT_EQ(stateRequests("q"), 2u);
    // The next timer can be armed before the pulled history has reached the store, so the row is
    // waited for separately.
    ASSERT_TRUE(test::spinUntil([&] { return turnOf(c, "q")->answer->generation == ChatGeneration::Done; }));
    EXPECT_EQ(turnOf(c, "q")->answer->content, QStringLiteral("하나 둘 셋"));

    // The check after that finds the turn settled and ends the watch without asking.
    ASSERT_TRUE(advanceTo(15s, std::nullopt));
    // Lets events that are still queued run, so that a request made by mistake would be in the
    // count below.
    test::drainEvents();
    EXPECT_EQ(stateRequests("q"), 2u);
}

TEST_F(ChatServiceTest, aQuestionTheServerNeverReceivedIsNotSentAfterItIsTwiceAbsent)
{
    const QString c = knownConversation();
    // The request never reached the conversation: the server has no trace of the question.
    bed.chats.refuseNext("POST", serviceStreamRoute, Reply::json(502, "{}"));
    EXPECT_STREQ(
        resultName(await(service->send(QStringLiteral("q"), QStringLiteral("질문"), c, false, serviceLecture))),
        "NeedsRecovery");
    EXPECT_EQ(turnOf(c, "q")->question.delivery, ChatDelivery::Unconfirmed);

    // The server may not have stored it yet: one "absent" is borne, the second ends it.
    ASSERT_TRUE(advanceTo(2s, 5s));
    EXPECT_EQ(stateRequests("q"), 1u);
    EXPECT_EQ(turnOf(c, "q")->question.delivery, ChatDelivery::Unconfirmed);
    ASSERT_TRUE(advanceTo(5s, std::nullopt));
    EXPECT_EQ(stateRequests("q"), 2u);
    EXPECT_EQ(turnOf(c, "q")->question.delivery, ChatDelivery::NotSent);
    EXPECT_EQ(turnOf(c, "q")->question.notSentReason, ChatNotSentReason::NotReached);
    // A question that was not sent has no answer row, so the waiting answer added with the
    // question must be gone too.
    EXPECT_FALSE(turnOf(c, "q")->answer);
}

TEST_F(ChatServiceTest, aSendWhileTheConversationIsBusyIsDroppedWithoutTouchingTheStore)
{
    const auto held = std::make_shared<GoAhead>();
    bed.chats.shapeNextStream([held](const FakeChatTurn &t) { return heldAfterAcceptance(t, held); });
    const QString c = QStringLiteral("c-busy");
    // The send runs on in the background here, because awaiting it would block until `held` is
    // released further down.
    const async::Future<ChatSendResult> first
        = async::toFuture(service->send(QStringLiteral("q1"), QStringLiteral("첫 질문"), c, true, serviceLecture));
    // Before the first turn is in the store, and while its answer streams.
    EXPECT_EQ(await(service->send(QStringLiteral("q2"), QStringLiteral("둘째"), c, false, serviceLecture)),
        ChatSendResult(ChatSendDropped {}));
    // Streaming is reached by the acceptance alone; the only token of this stream is still behind
    // the gate. That makes it a stable point at which to look at the busy state.
    ASSERT_TRUE(test::spinUntil([&] {
        const std::optional<ChatStore::Turn> turn = turnOf(c, "q1");
        return turn && turn->answer && turn->answer->generation == ChatGeneration::Streaming;
    }));
    EXPECT_TRUE(service->isBusy(c));
    EXPECT_FALSE(service->canDelete(c));
    EXPECT_EQ(await(service->send(QStringLiteral("q3"), QStringLiteral("셋째"), c, false, serviceLecture)),
        ChatSendResult(ChatSendDropped {}));
    // The two rows are the first question and its answer. The dropped sends for q2 and q3 left
    // neither a question nor a waiting answer.
    EXPECT_EQ(await(bed.store->read(c)).size(), 2);

    held->release();
    ASSERT_TRUE(test::spinUntil([&] { return first.isFinished(); }));
    EXPECT_STREQ(resultName(first.result()), "Finished");
    EXPECT_FALSE(service->isBusy(c));
    // Dropped means not sent at all, so the server saw just the first question even after the
    // conversation became free again.
    EXPECT_EQ(bed.backend.requestsTo("POST", serviceStreamRoute).size(), 1u);
}

TEST_F(ChatServiceTest, aNewChatIsAnnouncedUntilTheServerAcceptedAQuestionThenNever)
{
    const QString c = QStringLiteral("c-new");
    // The refusal matters here: q1 is sent as a new chat but never accepted, so the server still
    // does not know the conversation when q2 goes out.
    bed.chats.refuseNext("POST", serviceStreamRoute, Reply::json(429, R"({"error":"RATE_LIMITED"})"));
    EXPECT_STREQ(
        resultName(await(service->send(QStringLiteral("q1"), QStringLiteral("하나"), c, true, serviceLecture))),
        "NotSent");
    EXPECT_STREQ(resultName(await(service->send(QStringLiteral("q2"), QStringLiteral("둘"), c, false, serviceLecture))),
        "Finished");
    EXPECT_STREQ(resultName(await(service->send(QStringLiteral("q3"), QStringLiteral("셋"), c, false, serviceLecture))),
        "Finished");

    // q2 is sent with false and still carries new_chat, since nothing had been accepted before it.
    // Its success ends that, so q3 does not. toBool also gives false for a missing field, so the
    // last value covers both forms.
    QList<bool> announced;
    for (const fakebackend::RecordedRequest &request : bed.backend.requestsTo("POST", serviceStreamRoute))
        announced.append(bodyOf(request).value("new_chat").toBool());
    EXPECT_EQ(announced, (QList<bool> { true, true, false }));
}

TEST_F(ChatServiceTest, eachResultIsFollowedUpAsItsKindAsks)
{
    // What happens while the stream is held: nothing, a change of the same turn by another party,
    // or a reset of the store that stands for a change of account.
    enum class Hold { none, raiseTheTurn, switchAccount };
    // A missing refusal lets the stream through. `pulled` expects a request for the history,
    // `watched` a check of the question's state after the first delay, and `gone` both the signal
    // and the mark in the store.
    struct Case
    {
        const char *name;
        std::optional<Reply> refusal;
        Hold hold;
        const char *result;
        bool pulled;
        bool watched;
        bool gone;
    };
    const Case cases[] = {
        { "finished", std::nullopt, Hold::none, "Finished", true, false, false },
        { "busy conversation", Reply::json(409, R"({"error":"CHAT_TURN_IN_PROGRESS"})"), Hold::none, "BusyConversation",
            true, false, false },
        { "superseded", Reply::json(409, R"({"error":"CHAT_QUESTION_SUPERSEDED"})"), Hold::none, "Superseded", true,
            false, false },
        { "not sent", Reply::json(429, "{}"), Hold::none, "NotSent", false, false, false },
        { "needs recovery", Reply::json(502, "{}"), Hold::none, "NeedsRecovery", false, true, false },
        { "conversation gone", Reply::json(404, R"({"error":"CHAT_NOT_FOUND"})"), Hold::none, "ConversationGone", false,
            false, true },
        { "dropped, same account", std::nullopt, Hold::raiseTheTurn, "Dropped", true, true, false },
        { "dropped, another account", std::nullopt, Hold::switchAccount, "Dropped", false, false, false },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service, conversation and client id for each case keep a watch or a pull left by
        // one case out of the counts of the next.
        renew();
        const QString conversation = knownConversation();
        const QString clientId = QStringLiteral("r%1").arg(++n);
        if (c.refusal)
            bed.chats.refuseNext("POST", serviceStreamRoute, *c.refusal);
        const auto held = std::make_shared<GoAhead>();
        if (c.hold != Hold::none) {
            bed.chats.shapeNextStream([held](const FakeChatTurn &t) { return heldAfterAcceptance(t, held); });
            // The server goes on writing, so the pull that follows leaves the turn open.
            bed.chats.holdNextAnswer(std::make_shared<GoAhead>());
        }
        QStringList events;
        QObject::connect(
            service.get(), &ChatService::conversationGone, [&events](const QString &id) { events << "gone " + id; });

        const async::Future<ChatSendResult> sending
            = async::toFuture(service->send(clientId, QStringLiteral("질문"), conversation, false, serviceLecture));
        if (c.hold != Hold::none) {
            // The interference has to come after the acceptance was stored. Any earlier and the
            // case would test a send that had not yet begun to stream.
            ASSERT_TRUE(test::spinUntil([&] {
                const std::optional<ChatStore::Turn> turn = turnOf(conversation, clientId);
                return turn && turn->answer && turn->answer->generation == ChatGeneration::Streaming;
            }));
            if (c.hold == Hold::raiseTheTurn) {
                // Someone else took the turn over and left it open.
                ChatStore::TurnChange raise;
                // Raising the attempt makes the running send a stale owner of the turn: its later
                // writes carry the lower number. It ends as Dropped, while the Finishing answer
                // still needs someone to follow it up.
                raise.question = [](const ChatMessage &q) {
                    ChatMessage next = q;
                    next.attempt = q.attempt + 1;
                    return next;
                };
                raise.answer = [](const std::optional<ChatMessage> &a) {
                    ChatMessage next = *a;
                    next.generation = ChatGeneration::Finishing;
                    return std::optional(next);
                };
                await(bed.store->updateTurn(bed.store->accountEpoch(), conversation, clientId, raise));
            } else {
                // The reset starts a new account epoch, so the send belongs to an account that is
                // no longer current, and neither a pull nor a watch may follow.
                bed.store->reset();
            }
            // Released only after the change, so that the token and the done event meet the
            // changed turn or the new epoch.
            held->release();
        }
        ASSERT_TRUE(test::spinUntil([&] { return sending.isFinished(); }));
        EXPECT_STREQ(resultName(sending.result()), c.result);
        // The gone event came inside the send.
        EXPECT_EQ(events, c.gone ? QStringList { "gone " + conversation } : QStringList());

        if (c.pulled)
            EXPECT_TRUE(test::spinUntil([&] { return historyRequests(conversation) > 0; }));
        // Time moves in every case, also where no watch is expected: a watch started wrongly would
        // fire here and be seen.
        bed.time->advance(ChatRecovery::backoff.front());
        if (c.watched)
            EXPECT_TRUE(test::spinUntil([&] { return stateRequests(clientId) > 0; }));
        // The predicate is never true, so this waits the full 200 ms. Absence can only be checked
        // after unwanted requests have had time to arrive.
        test::spinUntil([] { return false; }, 200ms);
        EXPECT_EQ(historyRequests(conversation) > 0, c.pulled);
        EXPECT_EQ(stateRequests(clientId) > 0, c.watched);
        if (c.gone)
            EXPECT_TRUE(await(bed.store->record(conversation))->gone);
    }
}

TEST_F(ChatServiceTest, theSampleLectureSendsItsLastThirtyFinishedRowsAndAResendOnlyThoseBeforeIt)
{
    const QString c = QStringLiteral("sample");
    const int epoch = bed.store->accountEpoch();
    // Writes a settled turn straight into the store, without the service. A sent turn ends as a
    // Done answer; an unsent one returns std::nullopt for its answer, which removes the waiting
    // row.
    const auto addTurn = [&](const QString &clientId, int at, bool sent) {
        await(bed.store->addTurn(
            clientId, "질문 " + clientId, c, time::Instant::fromSeconds(at), epoch, kSampleLectureId, std::nullopt));
        ChatStore::TurnChange change;
        change.question = [sent](const ChatMessage &q) {
            ChatMessage next = q;
            next.delivery = sent ? ChatDelivery::Sent : ChatDelivery::NotSent;
            if (!sent)
                next.notSentReason = ChatNotSentReason::NotReached;
            return next;
        };
        change.answer = [sent, clientId](const std::optional<ChatMessage> &a) -> std::optional<ChatMessage> {
            if (!sent)
                return std::nullopt;
            ChatMessage next = *a;
            next.generation = ChatGeneration::Done;
            next.content = "답 " + clientId;
            return next;
        };
        await(bed.store->updateTurn(epoch, c, clientId, change));
    };
    for (int i = 1; i <= 20; ++i) {
        addTurn(QString::number(i), i * 10, true);
        // The lost question lies at 175 s, between turn 17 at 170 s and turn 18 at 180 s. That
        // place decides which rows its resend may carry.
        if (i == 17)
            addTurn(QStringLiteral("lost"), i * 10 + 5, false);
    }
    const auto historyOf = [](const fakebackend::RecordedRequest &request) {
        QStringList lines;
        for (const QJsonValue &line : bodyOf(request).value("history").toArray())
            lines << line.toObject().value("role").toString() + ":" + line.toObject().value("content").toString();
        return lines;
    };
    // Both ends are included and each turn gives two lines, so expected(6, 20) is 15 turns, or 30
    // rows.
    const auto expected = [](int from, int to) {
        QStringList lines;
        for (int i = from; i <= to; ++i)
            lines << QStringLiteral("user:질문 %1").arg(i) << QStringLiteral("assistant:답 %1").arg(i);
        return lines;
    };

    EXPECT_STREQ(
        resultName(await(service->send(QStringLiteral("new"), QStringLiteral("새 질문"), c, true, kSampleLectureId))),
        "Finished");
    // The resent question goes again with only what came before it.
    EXPECT_STREQ(resultName(await(service->resend(QStringLiteral("lost"), c, kSampleLectureId))), "Finished");

    const auto sent = bed.backend.requestsTo("POST", serviceStreamRoute);
    ASSERT_EQ(sent.size(), 2u);
    // Twenty turns make 40 finished rows, and the last thirty start at turn 6. The lost question
    // is not among them. Before the lost question lie 17 turns, or 34 rows, so the resend starts
    // at turn 3 and leaves out turns 18 to 20 and the new one.
    EXPECT_EQ(historyOf(sent.at(0)), expected(6, 20));
    EXPECT_EQ(historyOf(sent.at(1)), expected(3, 17));
    for (const auto &request : sent) {
        const QJsonObject body = bodyOf(request);
        EXPECT_EQ(body.value("note_content").toString(), QStringLiteral("# 샘플 노트"));
        EXPECT_FALSE(
            body.contains("conversation_id") || body.contains("new_chat") || body.contains("client_message_id"));
    }
    // Nothing of the sample is followed up: no server keeps it.
    EXPECT_EQ(await(service->sync(kSampleLectureId, c)), ChatSyncResult::skipped);
    // The full wait gives a pull started by mistake time to reach the server before the count.
    test::spinUntil([] { return false; }, 200ms);
    EXPECT_EQ(historyRequests(c), 0u);
}

TEST_F(ChatServiceTest, trashAndPurgeTellTheGoneConversationBeforeTheyReturn)
{
    for (const bool purge : { false, true }) {
        SCOPED_TRACE(purge ? "purge" : "trash");
        const QString c = knownConversation();
        await(bed.store->createConversation(bed.store->accountEpoch(), c, serviceLecture));
        bool told = false;
        // Empty until toFuture returns. A signal sent while the call is still starting finds no
        // future, and one sent later must find an unfinished one; the slot accepts both.
        std::optional<async::Future<void>> running;
        const QMetaObject::Connection connection
            = QObject::connect(service.get(), &ChatService::conversationGone, [&](const QString &id) {
                  told = id == c;
                  EXPECT_FALSE(running && running->isFinished());
              });
        if (purge) {
            // A purge is tried on a conversation already in the trash. The flag is cleared after
            // the trashing, so only the purge's own signal can set it again.
            await(service->trashConversation(c));
            told = false;
        }
        running = async::toFuture(purge ? service->purgeConversation(c) : service->trashConversation(c));
        ASSERT_TRUE(test::spinUntil([&] { return running->isFinished(); }));
        running->result();
        EXPECT_TRUE(told);
        EXPECT_TRUE(await(bed.store->record(c))->gone);
        // The slot refers to variables of this pass of the loop, while the service outlives it.
        // Left connected, it would run on dead variables in the next pass.
        QObject::disconnect(connection);
    }
}

TEST_F(ChatServiceTest, aClosedServiceSendsNothingAndClosingAgainIsHarmless)
{
    service->close();
    service->close();
    // The server knows this conversation, so the drop and the skipped syncs come from the closed
    // service and not from a missing conversation.
    const QString c = knownConversation();
    EXPECT_EQ(await(service->send(QStringLiteral("q"), QStringLiteral("질문"), c, false, serviceLecture)),
        ChatSendResult(ChatSendDropped {}));
    EXPECT_EQ(await(service->sync(serviceLecture, c)), ChatSyncResult::skipped);
    EXPECT_EQ(await(service->adoptLegacy(serviceLecture, c)), ChatSyncResult::skipped);
    EXPECT_TRUE(await(bed.store->read(c)).isEmpty());
    EXPECT_EQ(bed.backend.requestsTo("POST", serviceStreamRoute).size(), 0u);
    EXPECT_EQ(historyRequests(c), 0u);
}

} // namespace
} // namespace tavoni
