/*
 * Drives the chat calls of the API layer against a faked HTTP backend and checks both ends: the
 * events or failures the client yields, and the requests the backend logged. A stream sends its
 * request with the first read, so a test scripts or refuses the next reply first and reads
 * afterwards. A scripted line can be held back until the test releases it, which fixes the order
 * of events without sleeping. Where a time bound must run out, hand-moved timers are installed
 * before the stream starts. Request bodies are compared as whole strings, so the order of their
 * keys counts.
 */
#include "app/core/format_error.h"
#include "app/core/list_parse_ledger.h"
#include "app/services/api/api_service.h"
#include "app/services/api/sse_json_reader.h"
#include "platform/async/future.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_timers.h"
#include "tests/fakebackend/fake_chat_routes.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::FakeChatConversation;
using fakebackend::FakeChatRow;
using fakebackend::FakeChatTurn;
using fakebackend::GoAhead;
using fakebackend::Reply;
using fakebackend::ScriptStep;
using test::await;

// Serves both to arm a refusal and to look the request up in the log, so it has to equal the path
// the client sends.
constexpr char streamRoute[] = "/api/v1/chat/stream";
constexpr char unifiedRoute[] = "/api/v1/chat/unified/stream";

/// Every event of the stream until it ends; rethrows its failure.
QCoro::Task<QList<QVariantMap>> drain(ChatEventStream stream)
{
    // Events gathered before a failure are lost with the exception; a test that needs the first
    // event of a failing stream reads it with next() before draining.
    QList<QVariantMap> events;
    while (true) {
        // Awaited as a statement of its own: g++ 12 mishandles an await inside a loop condition.
        std::optional<QVariantMap> event = co_await stream.next();
        // An empty optional is the regular end of the stream; a failure comes as an exception out
        // of next() instead.
        if (!event)
            co_return events;
        events.append(std::move(*event));
    }
}

// Wraps a future as a task, so that work already started with toFuture can be passed to await and
// failureOf. The parameter is taken by value and so lives in the coroutine frame for as long as
// the wait lasts.
template<typename T> QCoro::Task<T> fromFuture(async::Future<T> future)
{
    co_return co_await future;
}

// Awaits the task and hands back a copy of the failure, whose status, kind and body the test then
// checks. An exception of another type is not caught here and fails the test by itself.
template<typename Failure> Failure failureOf(QCoro::Task<QList<QVariantMap>> task)
{
    try {
        await(std::move(task));
    } catch (const Failure &failure) {
        return failure;
    }
    // Thrown because a task that succeeded leaves no Failure to return.
    throw std::logic_error("the stream did not fail as expected");
}

// Asks to open a new conversation, with the fixed client message id q-1. A test that needs a
// second, distinct question in the same conversation has to change clientMessageId and clear
// newChat, as the one-answer-at-a-time test does.
LectureChatQuestion lectureQuestion(const char *conversationId = "c-1")
{
    LectureChatQuestion question;
    question.lectureId = QStringLiteral("lecture-1");
    question.message = QStringLiteral("무엇이 핵심이에요?");
    question.conversationId = QString::fromLatin1(conversationId);
    question.newChat = true;
    question.clientMessageId = QStringLiteral("q-1");
    return question;
}

// The chat endpoints of the backend layer against the fake chat routes, signed in as the demo account.
class ApiServiceChatTest : public ::testing::Test
{
protected:
    // Runs after the fixture's members are built, so log sizes and indices such as at(0) start
    // with the test's own requests.
    void SetUp() override { server.backend.clearLog(); }

    // The path is matched in its encoded form: a conversation "a/b" is looked up as "a%2Fb".
    std::vector<fakebackend::RecordedRequest> sent(const char *method, const std::string &path) const
    {
        return server.backend.requestsTo(method, path);
    }
    // Returns the id to use from here on; a test may leave the conversation's own id unset and
    // rely on this one.
    std::string addConversation(FakeChatConversation conversation)
    {
        return chats.addConversation(server.user, std::move(conversation));
    }

    // Declared before the chat routes because they are built from its backend and service, and are
    // destroyed before it.
    test::SignedInLibrary server;
    fakebackend::FakeChatRoutes chats { server.backend, server.service };
    // GoogleTest builds a new fixture for each test, so the drop counts start from zero every
    // time.
    ListParseLedger ledger;
};

TEST_F(ApiServiceChatTest, streamBodiesCarryTheirKeysInOrderAndLeaveOutOnlyWhatTheyMay)
{
    // Sets just the lecture and the message. The expected body shows that the other fields are
    // then missing altogether, not written as null.
    LectureChatQuestion minimal;
    minimal.lectureId = QStringLiteral("sample_lecture");
    minimal.message = QStringLiteral("안녕");
    await(drain(server.api->chatStream(minimal)));

    LectureChatQuestion sample = minimal;
    sample.noteContent = QStringLiteral("## 노트");
    sample.history = QList<ChatHistoryLine> { { QStringLiteral("user"), QStringLiteral("앞 질문") },
        { QStringLiteral("assistant"), QStringLiteral("앞 답") } };
    await(drain(server.api->chatStream(sample)));

    LectureChatQuestion notNew = lectureQuestion("c-2");
    notNew.newChat = false;
    await(drain(server.api->chatStream(lectureQuestion())));

    UnifiedChatQuestion unified;
    unified.message = QStringLiteral("모두 묻기");
    unified.clientMessageId = QStringLiteral("q-9");
    // The folder's display name is for the app; the expected body carries the kind and the folder
    // id but not the name.
    unified.scope = ChatScope::folder(QStringLiteral("f-1"), QStringLiteral("내 폴더"));
    await(drain(server.api->chatUnifiedStream(unified)));

    const auto bodies = sent("POST", streamRoute);
    // Three of the four streams went to the lecture route. The assertion stops the test before an
    // index past the end would be read.
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0].body, R"({"lecture_id":"sample_lecture","message":"안녕"})");
    EXPECT_EQ(bodies[1].body,
        R"({"lecture_id":"sample_lecture","message":"안녕","note_content":"## 노트","history":[{"role":"user","content":"앞 질문"},{"role":"assistant","content":"앞 답"}]})");
    EXPECT_EQ(bodies[2].body,
        R"({"lecture_id":"lecture-1","message":"무엇이 핵심이에요?","conversation_id":"c-1","new_chat":true,"client_message_id":"q-1"})");
    EXPECT_EQ(bodies[2].header("Accept"), "text/event-stream");
    ASSERT_EQ(sent("POST", unifiedRoute).size(), 1u);
    // Unlike the lecture body, the unified one writes its unset fields out: conversation_id as
    // null and new_chat as false.
    EXPECT_EQ(sent("POST", unifiedRoute)[0].body,
        R"({"message":"모두 묻기","conversation_id":null,"new_chat":false,"client_message_id":"q-9","scope":{"kind":"folder","folder_id":"f-1"}})");
}

TEST_F(ApiServiceChatTest, aStreamSendsNothingBeforeItsFirstReadAndYieldsTheServersEvents)
{
    ChatEventStream stream = server.api->chatStream(lectureQuestion());
    // Runs whatever is already queued, so a request posted when the stream was made would show up
    // in the log by now.
    test::drainEvents();
    EXPECT_TRUE(sent("POST", streamRoute).empty());

    const QList<QVariantMap> events = await(drain(stream));
    ASSERT_EQ(sent("POST", streamRoute).size(), 1u);
    // A lower bound, because the number of events between the acceptance and the closing "done" is
    // up to the fake.
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events.first().value("message_id").toString().left(4), QStringLiteral("msg_"));
    EXPECT_TRUE(events.last().value("done").toBool());
    // The server wrote the answer down once its stream ended.
    EXPECT_TRUE(test::spinUntil([&] { return chats.questionState(server.user, "q-1") == "answered"; }));
    ChatEventStream cancelled = server.api->chatStream(lectureQuestion());
    // Cancelled before its first read: next() reports the regular end, and the log still holds the
    // single POST from above, so no request went out for it.
    cancelled.cancel();
    EXPECT_EQ(await(cancelled.next()), std::nullopt);
    test::drainEvents();
    EXPECT_EQ(sent("POST", streamRoute).size(), 1u);
}

// Runs once with cancel() and once by destroying the stream. The proof is on the server's side:
// the script must end because a write failed, not because it ran through.
TEST_F(ApiServiceChatTest, droppingOrCancellingAStreamAbortsItsTransfer)
{
    for (const bool cancel : { true, false }) {
        SCOPED_TRACE(cancel ? "cancelled" : "dropped");
        const auto held = std::make_shared<GoAhead>();
        std::atomic<int> ended { 0 };
        // Starts as true so that the check below can pass just when the callback really stored
        // false. Both values are atomic, so the callback may run on another thread than the
        // polling test.
        std::atomic<bool> finished { true };
        chats.shapeNextStream([&](const FakeChatTurn &turn) {
            Reply reply;
            reply.contentType = "text/event-stream";
            // The second line is held, so nothing more is written until the client has let go. The
            // 100 lines added below, 10 ms apart, give the server about 1 s in which a write can
            // fail.
            reply.script = { { "data: " + turn.acceptance + "\n", 0ms, nullptr }, { "data: {}\n", 0ms, held } };
            // Writes go on for a while: one into a connection the client closed is still taken, the later ones
            // fail.
            for (int i = 0; i < 100; ++i)
                reply.script.push_back({ ": still here\n", 10ms, nullptr });
            reply.onScriptEnd = [&](bool done) {
                // Stored before the counter is raised: once the test sees ended == 1, finished has
                // its final value.
                finished = done;
                ++ended;
            };
            return reply;
        });
        // Each pass gets its own conversation, since the fake allows one answer at a time in a
        // conversation and the first pass leaves one behind.
        std::optional<ChatEventStream> stream = server.api->chatStream(lectureQuestion(cancel ? "c-a" : "c-b"));
        // The first event proves that the transfer is open, so what follows aborts a running reply
        // and not a request still to be sent.
        ASSERT_TRUE(await(stream->next()));
        if (cancel)
            stream->cancel();
        else
            stream.reset();
        ASSERT_TRUE(test::spinUntil([&] {
            held->release(); // the next write meets the closed connection
            return ended == 1;
        }));
        EXPECT_FALSE(finished);
        // Holds in the cancelled pass alone, since the other one destroyed the stream. Reading
        // after cancel() gives the end, not an exception.
        if (stream)
            EXPECT_EQ(await(stream->next()), std::nullopt);
    }
}

// The status must reach the reader in all cases, while the error body is handed over as a map just
// when it is small, prompt and JSON. An unusable body must not hide the 409.
TEST_F(ApiServiceChatTest, aRefusedStreamReachesTheReaderWithItsSmallJsonBody)
{
    const std::string busy = R"({"error":"CHAT_TURN_IN_PROGRESS","details":{"question_id":"msg_3"}})";
    // Valid JSON of a little over 102400 bytes, so its size is the one thing that can make it
    // unreadable.
    const std::string padded = R"({"error":"CHAT_TURN_IN_PROGRESS","pad":")" + std::string(100 * 1024, 'x') + R"("})";
    struct Case
    {
        const char *name;
        Reply reply;
        bool readable;
        bool slow = false;
    };
    const Case cases[] = {
        { "small JSON", Reply::json(409, busy), true },
        { "100 KB of JSON", Reply::json(409, padded), false },
        { "trickled slower than 5 s a piece", Reply::trickle(Reply::json(409, busy), 6s), false, true },
        { "no JSON", Reply::json(409, "<html>busy</html>"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chats.refuseNext("POST", streamRoute, c.reply);
        std::optional<async::ManualTime> time;
        if (c.slow)
            time.emplace(); // the wait for each piece of the error body runs on the hand-moved timers
        // Started as a future, so the read goes on while the test moves the timers. The timers are
        // installed first, because the read sets its waits on whichever are in place.
        auto reading = async::toFuture(drain(server.api->chatStream(lectureQuestion())));
        if (time) {
            // Once the head is in, the body's 5 s wait is the first timer to fall due.
            ASSERT_TRUE(test::spinUntil([&] { return time->timers.nextDueIn() <= std::optional(5s); }));
            time->advance(5s);
        }
        ASSERT_TRUE(test::spinUntil([&] { return reading.isFinished(); }));
        // The read has already finished, so this merely brings its stored failure out.
        const http::RequestFailure failure = failureOf<http::RequestFailure>(fromFuture(reading));
        EXPECT_EQ(failure.status(), 409);
        // Without a readable body the value is something other than a map, which callers can tell
        // apart by this type check.
        EXPECT_EQ(failure.body().typeId() == QMetaType::QVariantMap, c.readable);
        if (c.readable) {
            EXPECT_EQ(failure.body().toMap().value("error"), QStringLiteral("CHAT_TURN_IN_PROGRESS"));
            EXPECT_EQ(failure.path(), QStringLiteral("/api/v1/chat/stream"));
        }
    }
}

TEST_F(ApiServiceChatTest, aStreamIsRefreshedOnceOn401AndRaisesTheGateOn426)
{
    // Refuses a single request. The client gets a new token and sends the question again, so the
    // caller sees ordinary events and no 401.
    chats.refuseNext("POST", streamRoute, Reply::json(401, R"({"error":"UNAUTHORIZED"})"));
    EXPECT_FALSE(await(drain(server.api->chatStream(lectureQuestion()))).isEmpty());
    const auto posts = sent("POST", streamRoute);
    ASSERT_EQ(posts.size(), 2u);
    // Different headers show that the second attempt carried the new token rather than repeating
    // the old one.
    EXPECT_NE(posts[0].header("Authorization"), posts[1].header("Authorization"));

    chats.refuseNext("POST", streamRoute,
        Reply::json(426, R"({"error":"APP_UPDATE_REQUIRED","details":{"store_url":"https://example.com/s"}})"));
    // The 426 is not swallowed by the gate: the caller gets the failure and the update gate is
    // shown as well.
    EXPECT_EQ(failureOf<http::RequestFailure>(drain(server.api->chatStream(lectureQuestion("c-2")))).status(), 426);
    EXPECT_TRUE(server.gate.shown());
}

TEST_F(ApiServiceChatTest, aSilentStreamFailsAtItsReceiveTimeOutAndABrokenOneFailsAtOnce)
{
    async::ManualTime time;
    // In order: the silence allowed on a lecture stream, the silence allowed on a unified stream,
    // and the byte cap, which is set far above what these replies send.
    server.api->setChatStreamBounds({ 30s, 40s, qint64(64) * 1024 * 1024 });
    for (const bool unified : { false, true }) {
        SCOPED_TRACE(unified ? "unified" : "lecture");
        const auto never = std::make_shared<GoAhead>();
        chats.shapeNextStream([never](const FakeChatTurn &turn) {
            Reply reply;
            reply.contentType = "text/event-stream";
            reply.script = { { "data: " + turn.acceptance + "\n", 0ms, nullptr }, { ": late\n", 0ms, never } };
            return reply;
        });
        UnifiedChatQuestion everything { QStringLiteral("질문"), QStringLiteral("u-1"), true, QStringLiteral("q-u"),
            ChatScope::all() };
        ChatEventStream stream
            = unified ? server.api->chatUnifiedStream(everything) : server.api->chatStream(lectureQuestion());
        ASSERT_TRUE(await(stream.next()));
        auto next = async::toFuture(stream.next());
        // Waits until the receive timer is set. Time moved before that would not count towards it,
        // and the steps below would fall short.
        ASSERT_TRUE(test::spinUntil([&] { return time.timers.nextDueIn().has_value(); }));
        // Stops one second early: 29 s of 30 s for a lecture, 39 s of 40 s for a unified stream.
        // The next single second must then end the read.
        time.advance(unified ? 39s : 29s);
        // Gives a timeout that fired too early the chance to finish the future before the check.
        test::drainEvents();
        EXPECT_FALSE(next.isFinished());
        time.advance(1s);
        ASSERT_TRUE(test::spinUntil([&] { return next.isFinished(); }));
        try {
            await(fromFuture(next));
            ADD_FAILURE() << "a silent stream went on";
        } catch (const http::RequestFailure &failure) {
            EXPECT_EQ(failure.kind(), http::RequestFailure::Kind::ReceiveTimeout);
        }
        // Lets the held line go, so the fake's script is not left waiting when the pass ends.
        never->release();
    }

    // The byte 0xff cannot occur in UTF-8. Hand-moved time stands still from here on, so the
    // failure comes from the content and not from a timeout.
    chats.shapeNextStream([](const FakeChatTurn &turn) {
        return Reply::stream({ "data: " + turn.acceptance + "\n", "data: {\"token\":\"\xff\"}\n" }, 0ms);
    });
    EXPECT_THROW(await(drain(server.api->chatStream(lectureQuestion("c-3")))), SseStreamError);
}

TEST_F(ApiServiceChatTest, aStreamPastItsByteCapFails)
{
    // A cap of 4096 bytes against one line of more than 8192. That line is an SSE comment and
    // yields no event, so the cap counts received bytes and not event data.
    server.api->setChatStreamBounds({ 30s, 40s, 4096 });
    chats.shapeNextStream([](const FakeChatTurn &turn) {
        return Reply::stream({ "data: " + turn.acceptance + "\n", ": " + std::string(8192, 'x') + "\n" }, 0ms);
    });
    const auto failure = failureOf<http::RequestFailure>(drain(server.api->chatStream(lectureQuestion())));
    EXPECT_EQ(failure.kind(), http::RequestFailure::Kind::ResponseTooLarge);
}

TEST_F(ApiServiceChatTest, historyPagesAreReadAsRowsWithTheirCursor)
{
    FakeChatConversation conversation;
    // The slash checks that the id is percent-encoded before it goes into the path.
    conversation.id = "a/b";
    conversation.lectureIds = { "lecture-1" };
    for (int i = 0; i < 3; ++i) {
        conversation.rows.push_back(
            { .content = "질문" + std::to_string(i), .clientMessageId = "q" + std::to_string(i) });
    }
    const std::string id = addConversation(conversation);
    // Three rows read two at a time give a page of 2 with a cursor, then a page of 1 without. The
    // lecture id passed here does not appear in the query checked below.
    const ChatHistoryPage first = await(server.api->getConversationMessages(
        QString::fromStdString(id), 2, QStringLiteral("msg_0"), ledger, QStringLiteral("lecture-1")));
    ASSERT_EQ(first.messages.size(), 2);
    EXPECT_TRUE(first.hasMore);
    ASSERT_TRUE(first.nextCursor());
    const ChatHistoryPage rest
        = await(server.api->getConversationMessages(QString::fromStdString(id), 2, first.nextCursor(), ledger));
    ASSERT_EQ(rest.messages.size(), 1);
    EXPECT_EQ(rest.messages.first().content, QStringLiteral("질문2"));
    EXPECT_EQ(rest.nextCursor(), std::nullopt);
    // The id stayed one segment of the path.
    EXPECT_EQ(sent("GET", "/api/v1/chat/conversations/a%2Fb/messages").at(0).query, "after=msg_0&limit=2");
    EXPECT_THROW(await(server.api->getConversationMessages(QString(), 1, std::nullopt, ledger)), std::invalid_argument);
    // Still the two page requests, so the empty id was refused before anything was sent.
    EXPECT_EQ(server.backend.requests().size(), 2u);
}

TEST_F(ApiServiceChatTest, listsAreReadItemByItemAndCountTheirDrops)
{
    // One complete item, one without updated_at and one that is no object.
    server.backend.on("GET", "/api/v1/chat/conversations",
        Reply::json(200, R"({"conversations":[{"id":"a","updated_at":"2026-01-01T00:00:00Z"},{"id":"b"},7],
            "has_more":true,"next_before":"p2"})"));
    const ChatConversationPage page = await(server.api->getAllConversations(QStringLiteral("p1"), true));
    QList<std::optional<QString>> ids;
    // Taking the id asks less of an item than reading it in full: "b" has an id here although it
    // is dropped further down, and the number 7 has none.
    for (const QVariant &item : page.listed)
        ids.append(ChatConversationPage::listedIdOf(item));
    EXPECT_EQ(ids, (QList<std::optional<QString>> { QStringLiteral("a"), QStringLiteral("b"), std::nullopt }));
    EXPECT_EQ(page.nextCursor(), QStringLiteral("p2"));
    EXPECT_EQ(sent("GET", "/api/v1/chat/conversations").at(0).query,
        "before=p1&limit=100&include_unified=true&only_unified=true");
    // A page's items are read by whoever collects the list's pages, so nothing is counted yet.
    EXPECT_EQ(ledger.droppedFor(ListParseSite::unifiedChats), 0);
    const QList<ChatConversation> read = readConversations(ledger, page.listed, ListParseSite::unifiedChats);
    // Only "a" has all it needs; "b" and 7 are the two drops counted under the site.
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first().id, QStringLiteral("a"));
    EXPECT_EQ(ledger.droppedFor(ListParseSite::unifiedChats), 2);

    // A named latest id wins even if it is not in the list, an explicit null means there is none,
    // and a missing key falls back to the listed conversation.
    const struct
    {
        const char *name;
        const char *reply;
        std::optional<QString> latest;
    } lectureCases[] = {
        { "latest named",
            R"({"conversations":[{"id":"x","updated_at":"2026-01-01T00:00:00Z"}],"latest_conversation_id":"y"})",
            QStringLiteral("y") },
        { "latest null",
            R"({"conversations":[{"id":"x","updated_at":"2026-01-01T00:00:00Z"}],"latest_conversation_id":null})",
            std::nullopt },
        { "latest absent", R"({"conversations":[{"id":"x","updated_at":"2026-01-01T00:00:00Z"}]})",
            QStringLiteral("x") },
    };
    for (const auto &c : lectureCases) {
        server.backend.on("GET", "/api/v1/lectures/l-1/chat/conversations", Reply::json(200, c.reply));
        EXPECT_EQ(await(server.api->getLectureConversations(QStringLiteral("l-1"), ledger)).latestId, c.latest)
            << c.name;
    }
    // The body is a valid object but its list has another name. That fails the read, with the
    // expected key in the message, instead of passing for an empty trash.
    server.backend.on("GET", "/api/v1/chat/conversations/trash", Reply::json(200, R"({"items":[]})"));
    try {
        await(server.api->getTrashedConversations(std::nullopt));
        ADD_FAILURE() << "a reply without its list was read";
    } catch (const FormatError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("응답의 필수 목록을 읽을 수 없습니다: conversations"));
    }
}

TEST_F(ApiServiceChatTest, conversationEditsReachTheServer)
{
    FakeChatConversation conversation;
    conversation.title = "옛 이름";
    const std::string id = addConversation(conversation);
    const QString qid = QString::fromStdString(id);

    const ChatConversation renamed = await(server.api->updateConversation(qid, true, QStringLiteral("새 이름")));
    EXPECT_EQ(renamed.title, QStringLiteral("새 이름"));
    EXPECT_TRUE(renamed.pinned);
    EXPECT_EQ(sent("PATCH", "/api/v1/chat/conversations/" + id).at(0).body, R"({"title":"새 이름","pinned":true})");

    await(server.api->deleteConversation(qid));
    // Deleting moves the conversation to the trash: it still exists but has a purge time, which
    // restoring clears again.
    EXPECT_TRUE(chats.conversation(server.user, id)->purgeAt);
    EXPECT_EQ(await(server.api->getTrashedConversations(std::nullopt)).listed.size(), 1);
    await(server.api->restoreConversation(qid));
    EXPECT_FALSE(chats.conversation(server.user, id)->purgeAt);
    // Works on a restored conversation too, so purging does not need the trash first.
    await(server.api->purgeConversation(qid));
    EXPECT_FALSE(chats.conversation(server.user, id));

    // A question whose conversation is gone is answered with a state, not a failure, so callers
    // can tell it from a failed request.
    const std::optional<ChatQuestionState> gone = await(server.api->getQuestionState(QStringLiteral("q-1"), qid));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->state, QStringLiteral("conversation_gone"));
    server.backend.on("GET", "/api/v1/chat/questions/q-2", Reply::json(200, R"({"state":5})"));
    // A state of the wrong type reads as no state at all, without an exception.
    EXPECT_EQ(await(server.api->getQuestionState(QStringLiteral("q-2"), qid)), std::nullopt);
}

// The fake's model, which the chat's later tests lean on: one answer at a time per conversation, written on to its
// end whatever becomes of its connection.
TEST_F(ApiServiceChatTest, theFakeWritesOneAnswerAtATimeAndFinishesItAfterADrop)
{
    const auto held = std::make_shared<GoAhead>();
    chats.shapeNextStream([held](const FakeChatTurn &turn) {
        Reply reply;
        reply.contentType = "text/event-stream";
        // The held second line keeps the answer unfinished after the client has its acceptance;
        // dropAtEnd then cuts the connection in place of a regular end.
        reply.script
            = { { "data: " + turn.acceptance + "\n", 0ms, nullptr }, { "data: {\"token\":\"x\"}\n", 0ms, held } };
        reply.dropAtEnd = true;
        return reply;
    });
    ChatEventStream first = server.api->chatStream(lectureQuestion());
    const QVariantMap accepted = *await(first.next());
    const QString questionId = accepted.value("question_id").toString();
    EXPECT_EQ(chats.questionState(server.user, "q-1"), "in_progress");

    LectureChatQuestion second = lectureQuestion();
    second.newChat = false;
    second.clientMessageId = QStringLiteral("q-2");
    const http::RequestFailure busy = failureOf<http::RequestFailure>(drain(server.api->chatStream(second)));
    EXPECT_EQ(busy.status(), 409);
    // The refusal names the question still being answered, the same id the first stream got in its
    // acceptance.
    EXPECT_EQ(busy.body().toMap().value("details").toMap().value("question_id").toString(), questionId);
    try {
        await(server.api->purgeConversation(QStringLiteral("c-1")));
        ADD_FAILURE() << "a conversation was purged while its answer was written";
    } catch (const http::RequestFailure &failure) {
        EXPECT_EQ(failure.body().toMap().value("error"), QStringLiteral("CHAT_GENERATION_IN_PROGRESS"));
    }

    held->release();
    EXPECT_THROW(await(drain(first)), http::RequestFailure); // the connection dropped inside the body
    ASSERT_TRUE(test::spinUntil([&] { return chats.questionState(server.user, "q-1") == "answered"; }));
    const ChatHistoryPage history
        = await(server.api->getConversationMessages(QStringLiteral("c-1"), 100, std::nullopt, ledger));
    // One row for the question and one for the answer, complete although its connection broke.
    ASSERT_EQ(history.messages.size(), 2);
    EXPECT_FALSE(history.messages.last().content.isEmpty());
    EXPECT_EQ(history.messages.last().questionId, questionId);

    // A later question replaces the first; sending the first again is refused as superseded.
    await(drain(server.api->chatStream(second)));
    EXPECT_EQ(
        failureOf<http::RequestFailure>(drain(server.api->chatStream(lectureQuestion()))).body().toMap().value("error"),
        QStringLiteral("CHAT_QUESTION_SUPERSEDED"));
    // A conversation the server does not know is only taken with "new_chat".
    LectureChatQuestion unknown = lectureQuestion("c-9");
    unknown.newChat = false;
    EXPECT_EQ(failureOf<http::RequestFailure>(drain(server.api->chatStream(unknown))).body().toMap().value("error"),
        QStringLiteral("CHAT_NOT_FOUND"));
}

} // namespace
} // namespace tavoni
