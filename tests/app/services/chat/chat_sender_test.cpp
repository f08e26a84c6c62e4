/*
 * Runs ChatSender against the fake chat server and a real store, and checks for each send its
 * result, the stored question and answer, and the requests it made. Streams are scripted line by
 * line, and a step can be held back by a GoAhead until the test releases it. Tests that look at a
 * turn in mid-stream turn the send into a future and spin until the store or a timer shows the
 * wanted moment. Then they release the stream, cancel its reader, change the turn or advance time.
 * Waits run on the bed's time and pass only when a test moves it.
 */
#include "app/models/chat/chat_keys.h"
#include "app/services/chat/chat_sender.h"
#include "app/services/session/purged_lectures.h"
#include "platform/async/future.h"
#include "tests/support/chat_test_bed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::FakeChatAnswer;
using fakebackend::FakeChatTurn;
using fakebackend::GoAhead;
using fakebackend::Reply;
using fakebackend::ScriptStep;
using test::await;

const QString lectureKey = QStringLiteral("lecture-1");
constexpr char streamRoute[] = "/api/v1/chat/stream";
constexpr char unifiedRoute[] = "/api/v1/chat/unified/stream";

const char *nameOf(const ChatSendResult &result)
{
    // The order must match the alternatives of ChatSendResult, because index() picks the name. An
    // alternative added or moved there needs the same change here.
    static const char *const names[]
        = { "Dropped", "BusyConversation", "Superseded", "ConversationGone", "NotSent", "NeedsRecovery", "Finished" };
    return names[result.index()];
}

// Each piece becomes a step that goes out at once. Tests that need a held step append it to the
// script afterwards. With `drop` the connection breaks off after the last step and does not end in
// the regular way.
Reply scripted(std::vector<std::string> pieces, bool drop = false)
{
    Reply reply;
    reply.contentType = "text/event-stream";
    for (std::string &piece : pieces)
        reply.script.push_back({ std::move(piece), 0ms, nullptr });
    if (reply.script.empty())
        reply.script.push_back({ "", 0ms, nullptr });
    reply.dropAtEnd = drop;
    return reply;
}

// Ends with one line break, without the blank line that closes an event in the event-stream
// format, so the tests rely on each data line being read on its own.
std::string data(const std::string &event)
{
    return "data: " + event + "\n";
}

// Keeps everything that is neither the acceptance nor the done, in order, so a shape can leave out
// or replace either end of the stream.
std::vector<std::string> tokensOf(const FakeChatTurn &turn)
{
    std::vector<std::string> lines;
    for (const std::string &event : turn.events()) {
        if (event != turn.acceptance && event != turn.done)
            lines.push_back(data(event));
    }
    return lines;
}

/// The sender against the fake chat routes, with the store over a real database and hand-moved waits.
class ChatSenderTest : public ::testing::Test
{
protected:
    ChatSenderTest()
    {
        // The answer for streams whose shape the test doesn't write itself. The tokens carry their
        // own spaces and join to "하나 둘 셋", the text the tests compare with.
        bed.chats.setAnswerWriter([](const std::string &, const std::string &) {
            FakeChatAnswer answer;
            answer.tokens = { "하나 ", "둘 ", "셋" };
            answer.nextQuestions = { "a", "b" };
            return answer;
        });
    }

    // The counter gives each request its own question and conversation, q-1 with c-1 and so on, so
    // the rows of a table don't share a turn. The epoch is the store's at this moment, so
    // resetting the store afterwards leaves the request on the old one.
    ChatSendRequest request(bool sample = false)
    {
        ChatSendRequest r;
        r.clientId = QStringLiteral("q-%1").arg(++m_sends);
        r.text = QStringLiteral("무엇이 핵심이에요?");
        r.conversationId = QStringLiteral("c-%1").arg(m_sends);
        r.epoch = bed.store->accountEpoch();
        r.sample = sample;
        r.lectureKey = sample ? QStringLiteral("sample_lecture") : lectureKey;
        r.newChat = !sample;
        return r;
    }
    std::optional<ChatStore::Turn> turnOf(const ChatSendRequest &r)
    {
        return await(bed.store->turn(r.conversationId, r.clientId));
    }
    /// Shapes the next stream as one line (the acceptance, or a comment) and then silence until `never`. The flag
    /// rises once the server took the request: a case whose time moves before that leaves its shape queued for the
    /// next case's request. The shape runs on a server thread, so it holds what it needs by value.
    std::shared_ptr<std::atomic<bool>> shapeSilentStream(bool acceptFirst, std::shared_ptr<GoAhead> never)
    {
        // Shared with the lambda on the server thread, hence atomic and owned by both sides.
        auto taken = std::make_shared<std::atomic<bool>>(false);
        bed.chats.shapeNextStream([acceptFirst, never, taken](const FakeChatTurn &t) {
            Reply reply = scripted({ acceptFirst ? data(t.acceptance) : ": hello\n" });
            reply.script.push_back({ ": too late\n", 0ms, never });
            *taken = true;
            return reply;
        });
        return taken;
    }

    test::ChatTestBed bed;
    // Lecture and unified questions each have their own way to open a stream. The request's
    // lectureKey decides which is used: tests that want the unified route change only that key and
    // the scope. The sender refers to the bed's store and api, so it is declared after the bed.
    ChatSender sender { *bed.store, [this](LectureChatQuestion q) { return bed.api->chatStream(std::move(q)); },
        [this](UnifiedChatQuestion q) { return bed.api->chatUnifiedStream(std::move(q)); } };

private:
    int m_sends = 0;
};

// What was read before the stream broke decides the outcome. Without a valid acceptance the
// question stays Unconfirmed and its answer Waiting; after one, the question is Sent and the
// answer Finishing with the text so far. The sample lecture is not left to recovery: its broken
// stream ends as NotSent and without an answer row.
TEST_F(ChatSenderTest, eachStreamEndsInItsTurnAndResult)
{
    using Shape = std::function<Reply(const FakeChatTurn &)>;
    struct Case
    {
        const char *name;
        // Left empty where the fake server's ordinary stream is wanted; nothing is queued then.
        Shape shape;
        bool sample;
        const char *result;
        std::optional<ChatDelivery> delivery;
        std::optional<ChatGeneration> generation; // none: no answer row
        QString text;
    };
    const QString all = QStringLiteral("하나 둘 셋");
    // Builds an ordinary stream with a done event of its own. The reason is inserted as raw JSON,
    // which is why the callers pass the quotes along.
    const auto withDone = [](const char *reason) {
        return [reason](const FakeChatTurn &turn) {
            std::vector<std::string> lines { data(turn.acceptance) };
            for (const std::string &line : tokensOf(turn))
                lines.push_back(line);
            lines.push_back(
                data(std::string(R"({"done":true,"next_questions":["a","b"],"finish_reason":)") + reason + "}"));
            return scripted(lines);
        };
    };
    // A finish reason of "error" still makes a finished send, with its text and next questions;
    // only the stored answer becomes Incomplete. Tokens that come without an acceptance are not
    // stored, so that row expects an empty text.
    const Case cases[] = {
        { "acceptance, tokens, done", {}, false, "Finished", ChatDelivery::Sent, ChatGeneration::Done, all },
        { "finish length", withDone("\"length\""), false, "Finished", ChatDelivery::Sent, ChatGeneration::Done, all },
        { "finish error", withDone("\"error\""), false, "Finished", ChatDelivery::Sent, ChatGeneration::Incomplete,
            all },
        { "tokens only, then the end", [](const FakeChatTurn &t) { return scripted(tokensOf(t)); }, false,
            "NeedsRecovery", ChatDelivery::Unconfirmed, ChatGeneration::Waiting, {} },
        { "acceptance, tokens, dropped",
            [](const FakeChatTurn &t) {
                std::vector<std::string> lines { data(t.acceptance) };
                // Only the first token is sent before the break, so "하나 " is the text that must
                // survive.
                lines.push_back(tokensOf(t).front());
                return scripted(lines, true);
            },
            false, "NeedsRecovery", ChatDelivery::Sent, ChatGeneration::Finishing, QStringLiteral("하나 ") },
        { "invalid UTF-8 before acceptance", [](const FakeChatTurn &) { return scripted({ "data: \xff\n" }); }, false,
            "NeedsRecovery", ChatDelivery::Unconfirmed, ChatGeneration::Waiting, {} },
        { "invalid UTF-8 after acceptance",
            [](const FakeChatTurn &t) {
                // The byte 0xFF can't occur in UTF-8, so this line ends the attempt. The row
                // before sends the same line without an acceptance, and there the question stays
                // Unconfirmed.
                return scripted({ data(t.acceptance), "data: \xff\n" });
            },
            false, "NeedsRecovery", ChatDelivery::Sent, ChatGeneration::Finishing, {} },
        { "acceptance with a number for an id",
            [](const FakeChatTurn &t) {
                // An acceptance whose id is not a string counts as none, so the turn stays
                // Unconfirmed even though a done follows.
                return scripted({ data(R"({"message_id":5})"), data(t.done) });
            },
            false, "NeedsRecovery", ChatDelivery::Unconfirmed, ChatGeneration::Waiting, {} },
        { "done before acceptance", [](const FakeChatTurn &t) { return scripted({ data(t.done) }); }, false,
            "NeedsRecovery", ChatDelivery::Unconfirmed, ChatGeneration::Waiting, {} },
        { "ignored line kinds between events",
            [](const FakeChatTurn &t) {
                // None of these lines may end the stream or change the text: a comment, the [DONE]
                // mark, JSON that is cut off and JSON that is not an object are passed over, and
                // the "x" must not show up in the answer. Invalid UTF-8, in contrast, is not
                // passed over.
                std::vector<std::string> lines { "event: accepted\r\n", data(t.acceptance), ": ping\r",
                    "data:{\"token\":\"x\"}\n", "data: [DONE]\n", "data: {\"token\":\"cut\n", "data: [1]\n" };
                for (const std::string &line : tokensOf(t))
                    lines.push_back(line);
                lines.push_back(data(t.done));
                return scripted(lines);
            },
            false, "Finished", ChatDelivery::Sent, ChatGeneration::Done, all },
        { "sample: tokens, done", {}, true, "Finished", ChatDelivery::Sent, ChatGeneration::Done, all },
        { "sample: tokens, then the end", [](const FakeChatTurn &t) { return scripted(tokensOf(t)); }, true, "NotSent",
            ChatDelivery::NotSent, std::nullopt, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shape)
            bed.chats.shapeNextStream(c.shape);
        const ChatSendRequest r = request(c.sample);
        const ChatSendResult result = await(sender.send(r));
        EXPECT_STREQ(nameOf(result), c.result);
        const std::optional<ChatStore::Turn> turn = turnOf(r);
        ASSERT_TRUE(turn);
        EXPECT_EQ(turn->question.delivery, c.delivery);
        EXPECT_EQ(turn->answer ? turn->answer->generation : std::nullopt, c.generation);
        if (turn->answer)
            EXPECT_EQ(turn->answer->content, c.text);
        if (const auto *finished = std::get_if<ChatSendFinished>(&result))
            EXPECT_EQ(finished->nextQuestions, (QStringList { "a", "b" }));
        // Whatever the ending, the send must not leave its reader registered.
        EXPECT_FALSE(sender.liveReader(r.clientId));
    }
    const auto bodies = bed.backend.requestsTo("POST", streamRoute);
    // One request for each row, so the sender doesn't ask again by itself after a broken stream.
    EXPECT_EQ(bodies.size(), std::size(cases));
}

TEST_F(ChatSenderTest, refusalsBeforeAcceptanceEndAsTheErrorSays)
{
    // Picks the kind of request and with it the route. The lecture and the sample share the stream
    // route; only the unified chat has another.
    enum class Chat { lecture, sample, unified };
    struct Case
    {
        const char *name;
        Chat chat;
        Reply refusal;
        const char *result;
        std::optional<ChatDelivery> delivery;
        std::optional<ChatNotSentReason> reason;
        std::optional<ChatGeneration> generation; // none: no answer row
        std::optional<ChatServerError> error; // of a NotSent result
    };
    // 100,000 seconds is more than a day, and the error expected for it carries 86,400, so a
    // longer delay is cut down to one day.
    Reply busyWithHint = Reply::json(503, R"({"error":"SERVER_BUSY","details":{"retry_after_seconds":100000}})");
    // A refusal that shows the question was not taken ends as NotSent and removes the answer row.
    // A gateway error leaves open whether the question arrived, so the turn stays Unconfirmed for
    // recovery, except for the sample, which becomes NotSent with NotReached. A gone conversation
    // leaves the turn as it was, still Sending and Waiting. Rows that stop early leave their last
    // optionals empty.
    const Case cases[] = {
        { "consent", Chat::lecture, Reply::json(403, R"({"error":"AI_CONSENT_REQUIRED"})"), "NotSent",
            ChatDelivery::NotSent, ChatNotSentReason::Rejected, std::nullopt,
            ChatErrRejected { QString::fromUtf16(chatConsentRequiredMessage), true } },
        { "folder gone", Chat::unified, Reply::json(404, R"({"error":"FOLDER_NOT_FOUND"})"), "NotSent",
            ChatDelivery::NotSent, ChatNotSentReason::Rejected, std::nullopt, ChatErrFolderGone {} },
        { "scope empty", Chat::unified, Reply::json(409, R"({"error":"SCOPE_EMPTY"})"), "NotSent",
            ChatDelivery::NotSent, ChatNotSentReason::Rejected, std::nullopt, ChatErrScopeEmpty {} },
        { "scope preparing", Chat::unified, Reply::json(409, R"({"error":"SCOPE_PREPARING"})"), "NotSent",
            ChatDelivery::NotSent, ChatNotSentReason::Rejected, std::nullopt, ChatErrScopePreparing {} },
        { "too many requests, with the delay asked", Chat::lecture, Reply::tooManyRequests(30), "NotSent",
            ChatDelivery::NotSent, ChatNotSentReason::Rate, std::nullopt,
            ChatErrRateLimited { std::chrono::seconds(30) } },
        { "too many requests, no delay", Chat::lecture, Reply::json(429, R"({"error":"RATE_LIMITED"})"), "NotSent",
            ChatDelivery::NotSent, ChatNotSentReason::Rate, std::nullopt, ChatErrRateLimited {} },
        { "server busy, a delay past the longest", Chat::unified, busyWithHint, "NotSent", ChatDelivery::NotSent,
            ChatNotSentReason::Rate, std::nullopt, ChatErrRateLimited { std::chrono::seconds(86'400) } },
        { "superseded", Chat::lecture, Reply::json(409, R"({"error":"CHAT_QUESTION_SUPERSEDED"})"), "Superseded",
            ChatDelivery::Sent, std::nullopt, ChatGeneration::Superseded },
        { "busy conversation", Chat::lecture, Reply::json(409, R"({"error":"CHAT_TURN_IN_PROGRESS"})"),
            "BusyConversation", ChatDelivery::NotSent, ChatNotSentReason::Rejected },
        { "gone conversation", Chat::lecture, Reply::json(404, R"({"error":"CHAT_NOT_FOUND"})"), "ConversationGone",
            ChatDelivery::Sending, std::nullopt, ChatGeneration::Waiting },
        { "gateway", Chat::lecture, Reply::json(502, R"({"error":"X"})"), "NeedsRecovery", ChatDelivery::Unconfirmed,
            std::nullopt, ChatGeneration::Waiting },
        { "gateway, unified", Chat::unified, Reply::json(504, "{}"), "NeedsRecovery", ChatDelivery::Unconfirmed,
            std::nullopt, ChatGeneration::Waiting },
        { "gateway, sample", Chat::sample, Reply::json(502, R"({"error":"X"})"), "NotSent", ChatDelivery::NotSent,
            ChatNotSentReason::NotReached, std::nullopt, ChatErrUnknown {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChatSendRequest r = request(c.chat == Chat::sample);
        if (c.chat == Chat::unified) {
            // Turns the lecture request into a unified one. The scope is needed as well, since a
            // unified question without one ends before any request is made.
            r.lectureKey = QString(kUnifiedChatKey);
            r.scope = ChatScope::folder(QStringLiteral("f-1"), QStringLiteral("생물"));
        }
        bed.chats.refuseNext("POST", c.chat == Chat::unified ? unifiedRoute : streamRoute, c.refusal);
        const ChatSendResult result = await(sender.send(r));
        EXPECT_STREQ(nameOf(result), c.result);
        const std::optional<ChatStore::Turn> turn = turnOf(r);
        ASSERT_TRUE(turn);
        EXPECT_EQ(turn->question.delivery, c.delivery);
        EXPECT_EQ(turn->question.notSentReason, c.reason);
        EXPECT_EQ(turn->answer ? turn->answer->generation : std::nullopt, c.generation);
        // Only this result carries a server error, so the table's error is compared for no other.
        if (const auto *notSent = std::get_if<ChatSendNotSent>(&result))
            EXPECT_TRUE(notSent->error == c.error);
        // For a gone conversation, and for a superseded question below, the result hands the text
        // back so that the caller can keep it.
        if (const auto *gone = std::get_if<ChatSendConversationGone>(&result))
            EXPECT_EQ(gone->content, r.text);
        if (const auto *superseded = std::get_if<ChatSendSuperseded>(&result))
            EXPECT_EQ(superseded->content, r.text);
    }
}

TEST_F(ChatSenderTest, theSampleLectureSendsItsHistoryAndNotesAndNoConversation)
{
    ChatSendRequest r = request(true);
    r.history = QList<ChatHistoryLine> { { QStringLiteral("user"), QStringLiteral("세포란?") },
        { QStringLiteral("assistant"), QStringLiteral("생명의 단위예요.") } };
    r.noteContent = QStringLiteral("# 세포\n요약");
    EXPECT_STREQ(nameOf(await(sender.send(r))), "Finished");

    const auto sent = bed.backend.requestsTo("POST", streamRoute);
    ASSERT_EQ(sent.size(), 1u);
    // Compared as a whole string, so the order of the keys counts as well as their values, and a
    // conversation id would be noticed. Inside the raw string, \n is the two characters of the
    // JSON escape and not a line break.
    EXPECT_EQ(sent.at(0).body,
        R"({"lecture_id":"sample_lecture","message":"무엇이 핵심이에요?","note_content":"# 세포\n요약",)"
        R"("history":[{"role":"user","content":"세포란?"},{"role":"assistant","content":"생명의 단위예요."}]})");
}

TEST_F(ChatSenderTest, tokensBeforeAcceptanceShowWithTheFirstTokenAfterIt)
{
    const auto held = std::make_shared<GoAhead>();
    bed.chats.shapeNextStream([held](const FakeChatTurn &t) {
        Reply reply = scripted({ data(R"({"token":"먼저 "})"), data(t.acceptance), data(R"({"token":"나중"})") });
        // Holding the done back keeps the stream open, so the Streaming state and the live reader
        // can be looked at before the end.
        reply.script.push_back({ data(t.done), 0ms, held });
        return reply;
    });
    const ChatSendRequest r = request();
    // Starts the send without waiting for it, so that the test can look at the turn while the
    // stream is open.
    auto sending = async::toFuture(sender.send(r));
    // Stops at the first text that is not empty. Finding both tokens there shows that the early
    // one was not shown by itself.
    ASSERT_TRUE(test::spinUntil([&] {
        const std::optional<ChatStore::Turn> turn = turnOf(r);
        return turn && turn->answer && !turn->answer->content.isEmpty();
    }));
    EXPECT_EQ(turnOf(r)->answer->content, QStringLiteral("먼저 나중"));
    EXPECT_EQ(turnOf(r)->answer->generation, ChatGeneration::Streaming);
    EXPECT_TRUE(sender.liveReader(r.clientId));
    held->release();
    ASSERT_TRUE(test::spinUntil([&] { return sending.isFinished(); }));
    EXPECT_STREQ(nameOf(sending.result()), "Finished");
}

TEST_F(ChatSenderTest, aBurstOfTokensIsWrittenAHandfulOfTimesAndEndsAsAllOfThemJoined)
{
    QString expected;
    std::vector<std::string> tokens;
    // The digits run 0 to 9 over and over, so a token that is lost, doubled or swapped with its
    // neighbour changes the joined text.
    for (int i = 0; i < 10'000; ++i) {
        const std::string digit = std::to_string(i % 10);
        expected += QString::fromStdString(digit);
        tokens.push_back(data(R"({"token":")" + digit + R"("})"));
    }
    bed.chats.shapeNextStream([&tokens](const FakeChatTurn &t) {
        std::vector<std::string> lines { data(t.acceptance) };
        lines.insert(lines.end(), tokens.begin(), tokens.end());
        lines.push_back(data(t.done));
        return scripted(lines);
    });
    const ChatSendRequest r = request();
    int contentWrites = 0;
    QString shown;
    // Declared after the locals that the slot captures, so it is destroyed first and the
    // connection ends before they go.
    QObject context;
    QObject::connect(bed.store.get(), &ChatStore::conversationChanged, &context,
        [&](const QString &id, const QList<ChatMessage> &rows) {
            for (const ChatMessage &row : rows) {
                // Counts only real changes of the answer's text. The signal carries all the rows
                // given to it, so question rows and rows with unchanged text have to be passed
                // over.
                if (id == r.conversationId && !row.isQuestion() && row.content != shown) {
                    shown = row.content;
                    ++contentWrites;
                }
            }
        });

    const ChatSendResult result = await(sender.send(r));

    EXPECT_STREQ(nameOf(result), "Finished");
    EXPECT_EQ(turnOf(r)->answer->content, expected);
    // Time stands still during the burst, so no frame ends while the tokens come in. The 10,000
    // tokens must therefore be gathered into a few writes; 5 is an upper limit, not the exact
    // number.
    EXPECT_LE(contentWrites, 5);
}

TEST_F(ChatSenderTest, aPauseLongerThanAFrameShowsTheTextSoFar)
{
    const auto held = std::make_shared<GoAhead>();
    bed.chats.shapeNextStream([held](const FakeChatTurn &t) {
        Reply reply = scripted({ data(t.acceptance), data(R"({"token":"하나 "})"), data(R"({"token":"둘 "})") });
        reply.script.push_back({ data(R"({"token":"셋"})"), 0ms, held });
        reply.script.push_back({ data(t.done), 0ms, nullptr });
        return reply;
    });
    const ChatSendRequest r = request();
    auto sending = async::toFuture(sender.send(r));
    // The second token waits for the end of the frame the first one was shown in.
    ASSERT_TRUE(test::spinUntil([&] {
        // A timer due within shownTextInterval is the frame's own, as the waits for a silent
        // stream are far longer. Once it is there, the first token has been shown.
        const std::optional<time::Micros> due = bed.time->timers.nextDueIn();
        return due && *due <= ChatSender::shownTextInterval;
    }));
    EXPECT_EQ(turnOf(r)->answer->content, QStringLiteral("하나 "));

    // One millisecond more than the interval, so the frame is certainly over. The write follows
    // through the event loop, which is why the test spins for it.
    bed.time->advance(ChatSender::shownTextInterval + 1ms);
    ASSERT_TRUE(test::spinUntil([&] { return turnOf(r)->answer->content == QStringLiteral("하나 둘 "); }));

    held->release();
    ASSERT_TRUE(test::spinUntil([&] { return sending.isFinished(); }));
    EXPECT_STREQ(nameOf(sending.result()), "Finished");
    // The last token appears without another move of time, so finishing writes what was still held
    // back for the frame.
    EXPECT_EQ(turnOf(r)->answer->content, QStringLiteral("하나 둘 셋"));
}

TEST_F(ChatSenderTest, aQuestionTheStoreDidNotKeepIsNeverAsked)
{
    const struct
    {
        const char *name;
        // Runs after the request is built. In the last row the store is reset at this point, so
        // the request still carries the epoch from before.
        std::function<void(ChatSendRequest &)> given;
        const char *result;
    } cases[] = {
        { "gone conversation",
            [this](ChatSendRequest &r) {
                // The conversation is created and then dropped, so that the store knows it as
                // gone. One it has not heard of is no obstacle: the ordinary sends here start with
                // such an id.
                await(bed.store->createConversation(bed.store->accountEpoch(), r.conversationId, r.lectureKey));
                await(bed.store->dropConversation(r.epoch, r.conversationId, true));
            },
            "ConversationGone" },
        { "purged lecture",
            [](ChatSendRequest &r) {
                r.lectureKey = QStringLiteral("lecture-purged-while-sending");
                // Set through a static call and not through the fixture, hence a lecture key that
                // no other test uses.
                PurgedLectures::mark(r.lectureKey);
            },
            "Dropped" },
        { "another account's epoch", [this](ChatSendRequest &) { bed.store->reset(); }, "Dropped" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChatSendRequest r = request();
        c.given(r);
        const std::size_t before = bed.backend.requests().size();

        const ChatSendResult result = await(sender.send(r));

        EXPECT_STREQ(nameOf(result), c.result);
        if (const auto *gone = std::get_if<ChatSendConversationGone>(&result))
            EXPECT_EQ(gone->content, r.text) << "the text goes back to be kept";
        // Copied into one local so that both iterators below come from the same vector. Requests
        // made before the send are skipped, and only a POST would be a question asked.
        const std::vector<fakebackend::RecordedRequest> requests = bed.backend.requests();
        EXPECT_TRUE(std::none_of(requests.begin() + qsizetype(before), requests.end(),
            [](const fakebackend::RecordedRequest &sent) { return sent.method == "POST"; }));
    }
}

TEST_F(ChatSenderTest, aResendTheStoreRefusedIsNeverAsked)
{
    ChatSendRequest r = request();
    r.lectureKey = QStringLiteral("lecture-purged-before-resend");
    await(bed.store->addTurn(r.clientId, r.text, r.conversationId, time::Instant::fromSeconds(1'700'000'000), r.epoch,
        r.lectureKey, std::nullopt));
    // Puts the stored turn in a state that may be sent again, as a refusal for too many requests
    // would have left it.
    ChatStore::TurnChange refused;
    refused.question = [](const ChatMessage &q) {
        ChatMessage next = q;
        next.delivery = ChatDelivery::NotSent;
        next.notSentReason = ChatNotSentReason::Rate;
        return next;
    };
    await(bed.store->updateTurn(r.epoch, r.conversationId, r.clientId, refused));
    // Shows that the turn itself could be sent again, so the Dropped result below can only come
    // from the mark set next. The mark must follow the two writes above, since a question for a
    // purged lecture isn't kept by the store.
    ASSERT_TRUE(ChatSender::canResend(turnOf(r)->question, turnOf(r)->answer));
    PurgedLectures::mark(r.lectureKey);
    const std::size_t before = bed.backend.requests().size();

    EXPECT_STREQ(nameOf(await(sender.resend(r))), "Dropped");

    EXPECT_EQ(bed.backend.requests().size(), before);
}

TEST_F(ChatSenderTest, aTurnRaisedByAnotherActorWhileTheStreamIsHeldIsLeftAlone)
{
    const auto held = std::make_shared<GoAhead>();
    bed.chats.shapeNextStream([held](const FakeChatTurn &t) {
        Reply reply = scripted({ data(t.acceptance) });
        reply.script.push_back({ data(R"({"token":"늦은 글"})"), 0ms, held });
        reply.script.push_back({ data(t.done), 0ms, nullptr });
        return reply;
    });
    const ChatSendRequest r = request();
    auto sending = async::toFuture(sender.send(r));
    // Streaming shows that the acceptance has been read and stored, so the change below meets a
    // send that is truly under way.
    ASSERT_TRUE(test::spinUntil([&] {
        const std::optional<ChatStore::Turn> turn = turnOf(r);
        return turn && turn->answer && turn->answer->generation == ChatGeneration::Streaming;
    }));
    // A history merge settles the turn and raises its attempt.
    ChatStore::TurnChange settle;
    settle.question = [](const ChatMessage &q) {
        ChatMessage next = q;
        // The running send belongs to the attempt it started with. Once the number is raised, its
        // late token and its done are out of date and must not touch the row.
        next.attempt = q.attempt + 1;
        return next;
    };
    settle.answer = [](const std::optional<ChatMessage> &a) {
        ChatMessage next = *a;
        next.content = QStringLiteral("서버의 글");
        next.generation = ChatGeneration::Done;
        return std::optional(next);
    };
    await(bed.store->updateTurn(r.epoch, r.conversationId, r.clientId, settle));
    held->release();
    ASSERT_TRUE(test::spinUntil([&] { return sending.isFinished(); }));
    // The stream itself ended properly with a done, yet the result is Dropped because the turn no
    // longer belonged to this send.
    EXPECT_STREQ(nameOf(sending.result()), "Dropped");
    EXPECT_EQ(turnOf(r)->answer->content, QStringLiteral("서버의 글"));
    EXPECT_FALSE(sender.liveReader(r.clientId));
}

TEST_F(ChatSenderTest, aReaderCancelledFromOutsideEndsItsSendLikeTheEndOfTheStream)
{
    const auto never = std::make_shared<GoAhead>();
    bed.chats.shapeNextStream([never](const FakeChatTurn &t) {
        Reply reply = scripted({ data(t.acceptance), data(R"({"token":"일부"})") });
        // The done is held, so only the cancelling can end the send.
        reply.script.push_back({ data(t.done), 0ms, never });
        return reply;
    });
    const ChatSendRequest r = request();
    auto sending = async::toFuture(sender.send(r));
    ASSERT_TRUE(test::spinUntil([&] {
        const std::optional<ChatStore::Turn> turn = turnOf(r);
        return turn && turn->answer && turn->answer->content == QStringLiteral("일부");
    }));
    sender.cancelReader(r.clientId);
    ASSERT_TRUE(test::spinUntil([&] { return sending.isFinished(); }));
    EXPECT_STREQ(nameOf(sending.result()), "NeedsRecovery");
    // The same as after a stream that broke following its acceptance: the text so far is kept and
    // the turn is left to recovery.
    EXPECT_EQ(turnOf(r)->answer->generation, ChatGeneration::Finishing);
    EXPECT_EQ(turnOf(r)->answer->content, QStringLiteral("일부"));
    EXPECT_FALSE(sender.liveReader(r.clientId));
    never->release();
}

TEST_F(ChatSenderTest, aSilentStreamEndsAtTheSendersWaitOrTheClientsReceiveTimeOut)
{
    // The client's own receive time-out far away, so the sender's waits show.
    bed.api->setChatStreamBounds({ 1000s, 1000s, qint64(64) * 1024 * 1024 });
    struct Case
    {
        const char *name;
        bool acceptFirst;
        std::chrono::seconds silence;
        std::optional<ChatDelivery> delivery;
        std::optional<ChatGeneration> generation;
    };
    // The comment line sent in the first row doesn't move the sender on to its longer wait; only
    // the acceptance does.
    const Case cases[] = {
        { "nothing for 60 s", false, 60s, ChatDelivery::Unconfirmed, ChatGeneration::Waiting },
        { "accepted, then nothing for 150 s", true, 150s, ChatDelivery::Sent, ChatGeneration::Finishing },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto never = std::make_shared<GoAhead>();
        const auto taken = shapeSilentStream(c.acceptFirst, never);
        const ChatSendRequest r = request();
        auto sending = async::toFuture(sender.send(r));
        // The stream reaches the sender through a real server: on a loaded machine its first event can take a
        // while, so the wait for the sender's timer is generous.
        ASSERT_TRUE(test::spinUntil(
            [&] { return *taken && bed.time->timers.nextDueIn() == std::optional<time::Micros>(c.silence); }, 30s))
            << "next timer due in " << (bed.time->timers.nextDueIn() ? bed.time->timers.nextDueIn()->count() : -1)
            << " µs; streams asked for " << bed.backend.requestsTo("POST", streamRoute).size() << "; question "
            << (turnOf(r) && turnOf(r)->question.delivery ? int(*turnOf(r)->question.delivery) : -1) << "; send "
            << (sending.isFinished() ? nameOf(sending.result()) : "running");
        // One second before the limit the send must still be running, and the next second must end
        // it, which pins the wait to within a second.
        bed.time->advance(c.silence - 1s);
        test::drainEvents();
        EXPECT_FALSE(sending.isFinished());
        bed.time->advance(1s);
        ASSERT_TRUE(test::spinUntil([&] { return sending.isFinished(); }));
        EXPECT_STREQ(nameOf(sending.result()), "NeedsRecovery");
        EXPECT_EQ(turnOf(r)->question.delivery, c.delivery);
        EXPECT_EQ(turnOf(r)->answer->generation, c.generation);
        // The send has already given the stream up; this lets the server's held step go.
        never->release();
    }
}

TEST_F(ChatSenderTest, theClientsReceiveTimeOutEndsASilentStreamEarlierWithTheSameOutcome)
{
    // Shorter than the sender's own 60 s and 150 s, so the client's time-out comes first in both
    // rounds.
    bed.api->setChatStreamBounds({ 30s, 40s, qint64(64) * 1024 * 1024 });
    for (const bool acceptFirst : { false, true }) {
        SCOPED_TRACE(acceptFirst ? "accepted, then silence past 30 s" : "silence past 30 s");
        const auto never = std::make_shared<GoAhead>();
        const auto taken = shapeSilentStream(acceptFirst, never);
        const ChatSendRequest r = request();
        auto sending = async::toFuture(sender.send(r));
        ASSERT_TRUE(test::spinUntil(
            [&] {
                // The turn is stored by the send itself, a moment after it starts.
                const std::optional<ChatStore::Turn> turn = turnOf(r);
                // In the accepted round the 30 s timer alone is not enough to go by: were time
                // moved before the acceptance was stored, the turn would end Unconfirmed and not
                // Sent.
                const bool read = turn && (!acceptFirst || turn->question.delivery == ChatDelivery::Sent);
                return *taken && read && bed.time->timers.nextDueIn() == std::optional<time::Micros>(30s);
            },
            30s));
        bed.time->advance(30s);
        ASSERT_TRUE(test::spinUntil([&] { return sending.isFinished(); }));
        EXPECT_STREQ(nameOf(sending.result()), "NeedsRecovery");
        EXPECT_EQ(turnOf(r)->question.delivery, acceptFirst ? ChatDelivery::Sent : ChatDelivery::Unconfirmed);
        EXPECT_EQ(turnOf(r)->answer->generation, acceptFirst ? ChatGeneration::Finishing : ChatGeneration::Waiting);
        never->release();
    }
}

TEST_F(ChatSenderTest, anAnswerPastItsBoundEndsTheAttemptAsABrokenStream)
{
    const std::string piece(64 * 1024, 'x');
    bed.chats.shapeNextStream([&](const FakeChatTurn &t) {
        std::vector<std::string> lines { data(t.acceptance) };
        // The condition includes the bound itself, so the pieces together exceed it even if it is
        // a multiple of 64 KiB. For a bound of 128 KiB the loop would run at 0, 64 and 128 KiB and
        // send 192 KiB.
        for (qsizetype sent = 0; sent <= ChatSender::maxAnswerBytes; sent += piece.size())
            lines.push_back(data(R"({"token":")" + piece + "\"}"));
        lines.push_back(data(t.done));
        return scripted(lines);
    });
    const ChatSendRequest r = request();
    // A done follows the pieces, so without the bound this send would have ended as Finished.
    EXPECT_STREQ(nameOf(await(sender.send(r))), "NeedsRecovery");
    EXPECT_EQ(turnOf(r)->answer->generation, ChatGeneration::Finishing);
    // The text consists of plain x characters, one byte each in UTF-8, so its length can be
    // compared with a limit in bytes.
    EXPECT_LE(turnOf(r)->answer->content.size(), ChatSender::maxAnswerBytes);
}

TEST_F(ChatSenderTest, aUnifiedQuestionWithoutScopeIsNotSentAndAsksNothing)
{
    ChatSendRequest r = request();
    r.lectureKey = QString(kUnifiedChatKey);
    // The result carries no error, as no server was asked. The question is stored all the same,
    // marked Rejected and without an answer row.
    EXPECT_EQ(await(sender.send(r)), ChatSendResult(ChatSendNotSent {}));
    EXPECT_EQ(turnOf(r)->question.notSentReason, ChatNotSentReason::Rejected);
    EXPECT_FALSE(turnOf(r)->answer);
    EXPECT_TRUE(bed.backend.requestsTo("POST", "/api/v1/chat/unified/stream").empty());
}

TEST_F(ChatSenderTest, onlyANotSentOrIncompleteTurnIsSentAgain)
{
    // A turn refused once as busy, then sent again: a new attempt with a fresh waiting answer.
    bed.chats.refuseNext("POST", streamRoute, Reply::json(409, R"({"error":"CHAT_TURN_IN_PROGRESS"})"));
    ChatSendRequest r = request();
    EXPECT_STREQ(nameOf(await(sender.send(r))), "BusyConversation");
    const auto held = std::make_shared<GoAhead>();
    bed.chats.shapeNextStream([held](const FakeChatTurn &t) {
        Reply reply = scripted({});
        // Replaces the whole script so that the acceptance itself is held. The turn then stays
        // Sending and Waiting while the test looks at it.
        reply.script = { { data(t.acceptance), 0ms, held }, { data(t.done), 0ms, nullptr } };
        return reply;
    });
    int added = 0;
    // Tells the test that the new attempt is stored, which is the moment to look at the turn.
    r.onAdded = [&] { ++added; };
    r.text.clear(); // a resend asks with the stored text
    auto again = async::toFuture(sender.resend(r));
    ASSERT_TRUE(test::spinUntil([&] { return added == 1; }));
    // The refused send was attempt 1; sending again raises the number and brings back the answer
    // row that the refusal had removed.
    EXPECT_EQ(turnOf(r)->question.attempt, 2);
    EXPECT_EQ(turnOf(r)->question.delivery, ChatDelivery::Sending);
    EXPECT_EQ(turnOf(r)->answer->generation, ChatGeneration::Waiting);
    // While it streams, the turn is not one to send again.
    EXPECT_EQ(await(sender.resend(r)), ChatSendResult(ChatSendDropped {}));
    held->release();
    ASSERT_TRUE(test::spinUntil([&] { return again.isFinished(); }));
    EXPECT_STREQ(nameOf(again.result()), "Finished");
    const auto bodies = bed.backend.requestsTo("POST", streamRoute);
    // The last body is that of the second attempt, the one before it that of the refused send.
    EXPECT_NE(bodies.back().body.find("무엇이 핵심이에요?"), std::string::npos);

    // Done: nothing to send again, nothing changes.
    EXPECT_EQ(await(sender.resend(r)), ChatSendResult(ChatSendDropped {}));
    EXPECT_EQ(turnOf(r)->question.attempt, 2);
    EXPECT_EQ(bed.backend.requestsTo("POST", streamRoute).size(), bodies.size());
}

TEST_F(ChatSenderTest, aResendMetByTheServerStillAnsweringFollowsWhoseQuestionItIs)
{
    struct Case
    {
        const char *name;
        std::optional<QString> ownServerId;
        const char *details;
        const char *result;
        ChatDelivery delivery;
        std::optional<ChatGeneration> generation;
    };
    // The server's question_id is compared with the id stored on the question. With msg_7 on both
    // sides the server is still answering this very question, so it is Sent and left to recovery.
    // With msg_9 the conversation is busy with another one, so this question is NotSent. If either
    // id is missing, that can't be decided and the turn stays Unconfirmed. A first send met by the
    // same error without details ends as BusyConversation.
    const Case cases[] = {
        { "the same question", QStringLiteral("msg_7"), R"({"question_id":"msg_7"})", "NeedsRecovery",
            ChatDelivery::Sent, ChatGeneration::Finishing },
        { "another question", QStringLiteral("msg_7"), R"({"question_id":"msg_9"})", "BusyConversation",
            ChatDelivery::NotSent, std::nullopt },
        { "the error names none", QStringLiteral("msg_7"), "{}", "NeedsRecovery", ChatDelivery::Unconfirmed,
            ChatGeneration::Waiting },
        { "the question has no server id", std::nullopt, R"({"question_id":"msg_7"})", "NeedsRecovery",
            ChatDelivery::Unconfirmed, ChatGeneration::Waiting },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first send is refused to get a turn that may be sent again.
        bed.chats.refuseNext("POST", streamRoute, Reply::json(429, R"({"error":"RATE_LIMITED"})"));
        ChatSendRequest r = request();
        EXPECT_STREQ(nameOf(await(sender.send(r))), "NotSent");
        // The refused question got no id from the server, so the row's id is written into the
        // store directly.
        if (c.ownServerId) {
            ChatStore::TurnChange named;
            named.question = [id = *c.ownServerId](const ChatMessage &q) {
                ChatMessage next = q;
                next.id = id;
                return next;
            };
            await(bed.store->updateTurn(r.epoch, r.conversationId, r.clientId, named));
        }
        bed.chats.refuseNext("POST", streamRoute,
            Reply::json(409, std::string(R"({"error":"CHAT_TURN_IN_PROGRESS","details":)") + c.details + "}"));
        EXPECT_STREQ(nameOf(await(sender.resend(r))), c.result);
        EXPECT_EQ(turnOf(r)->question.delivery, c.delivery);
        EXPECT_EQ(turnOf(r)->answer ? turnOf(r)->answer->generation : std::nullopt, c.generation);
    }
}

} // namespace
} // namespace tavoni
