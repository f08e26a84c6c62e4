/*
 * Checks the HTTP client between the app and its backend: what it stamps on a request, when it
 * sends one again or refreshes the token, and which answers sign the user out or raise the update
 * gate. A fake backend answers and logs the requests, while the client's timers stand still until
 * a test moves the time. A test therefore scripts the answers, starts a request, waits until it
 * has reached the backend and its timer is armed, and only then advances. SetUp must install the
 * boundary, session and app version before a request starts.
 */
#include "app/core/account_boundary.h"
#include "app/core/app_version.h"
#include "app/core/retry_jitter.h"
#include "app/services/api/api_client.h"
#include "app/services/api/request_extras.h"
#include "app/services/session/session_owner_guard.h"
#include "app/services/session/sign_out_intent.h"
#include "app/shell/force_update_gate.h"
#include "platform/auth/hosted_auth_client.h"
#include "platform/http/body_stream.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_auth_storage.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::FakeBackend;
using fakebackend::RecordedRequest;
using fakebackend::Reply;
using http::Request;
using http::RequestFailure;
using http::Response;
using Kind = RequestFailure::Kind;
using test::FakeAuthClient;

constexpr char path[] = "/api/v1/tasks";

// The default target has no host, so the client resolves it against the backend's base URL. An
// absolute address, such as that of a second FakeBackend, goes to another origin.
Request get(const char *target = path)
{
    Request request;
    request.url = QUrl(QString::fromLatin1(target));
    return request;
}

// A write: its method alone keeps it from being retried after a 503.
Request post(const char *target = path)
{
    Request request = get(target);
    request.method = "POST";
    request.body = "{}";
    return request;
}

// Drives one request on hand-moved time against the fake backend.
class ApiClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.start();
        // Zero jitter makes the waits exact, so a test can expect nothing at 999 ms and a send at
        // 1000 ms.
        setJitterRandom([] { return 0.0; });
        setAccountBoundary(&boundary);
        boundary.setAccountId(QStringLiteral("user-a"));
        auth.setSession(test::makeSession(QStringLiteral("user-a"), QStringLiteral("t1")));
        clientSlot.set(&auth);
        AppVersion::initialize([] { return PackageInfo { QStringLiteral("1.4.2"), QStringLiteral("142") }; });
        // The intent is static and outlives a test; one left from an earlier test would break the
        // checks for unknown.
        SignOutIntent::clear();
    }

    void TearDown() override
    {
        // The slot and the boundary were given addresses of fixture members. The boundary is set
        // process-wide and would point to a destroyed object once the fixture is gone.
        clientSlot.set(nullptr);
        setAccountBoundary(nullptr);
        setJitterRandom({});
    }

    // Each call makes a client, so the backend must have been started for its address to be known.
    // The gate and the slot are what these clients have in common.
    http::Client client()
    {
        return ApiClient::make({ QUrl(QString::fromStdString(backend.baseUrl())), gate, clientSlot });
    }

    // The client is a temporary that is gone when this returns, so a request in flight cannot rely
    // on the caller keeping it.
    async::Future<Response> start(Request request) { return async::toFuture(client().send(std::move(request))); }

    std::vector<RecordedRequest> sent(const char *method = "GET", const char *target = path) const
    {
        return backend.requestsTo(method, target);
    }

    // Waits until the backend has seen `count` requests of the route, and then a little longer, so that a request
    // that should not come has had its chance.
    void expectSends(size_t count, const char *method = "GET", const char *target = path)
    {
        // This wait accepts more than `count`, so a surplus ends it at once and fails the exact
        // check below. With 0 it ends immediately, and only the drained events give a stray
        // request its chance.
        EXPECT_TRUE(test::spinUntil([&] { return sent(method, target).size() >= count; }, 5s));
        test::drainEvents();
        EXPECT_EQ(sent(method, target).size(), count);
    }

    // Waits until a timer falls due within `limit`: the client has taken in the last answer and armed its wait.
    void expectTimerWithin(time::Micros limit)
    {
        EXPECT_TRUE(test::spinUntil(
            [&] {
                // Time moved before the timer is armed would not count towards it. The limit also
                // keeps a longer timer from passing for the expected one: the 30 s read budget
                // does not satisfy a limit of 1 s.
                const auto due = time.timers.nextDueIn();
                return due && *due <= limit;
            },
            5s));
    }

    /// Ten reads meet 401 with the first token while one refresh is held open; `refreshesStarted` counts the
    /// refreshes, `releaseRefresh` lets the held one finish.
    void expectTenUnauthorizedReadsShareOneRefresh(
        const std::function<int()> &refreshesStarted, const std::function<void()> &releaseRefresh);

    // The 5 s here are real time, so any wait on a client timer must have been advanced before. A
    // request that succeeds has no failure to return and ends the test with an exception.
    static RequestFailure failureOf(const async::Future<Response> &future)
    {
        EXPECT_TRUE(test::spinUntil([&] { return future.isFinished(); }, 5s));
        try {
            future.result();
        } catch (const RequestFailure &failure) {
            return failure;
        }
        throw std::logic_error("the request succeeded");
    }

    // A failed request rethrows its RequestFailure from result(), so a test that gets a response
    // back knows the request succeeded.
    static Response responseOf(const async::Future<Response> &future)
    {
        EXPECT_TRUE(test::spinUntil([&] { return future.isFinished(); }, 5s));
        return future.result();
    }

    FakeBackend backend;
    // Lets a test step through waits of up to 60 s without sitting them out.
    async::ManualTime time;
    ManualAccountBoundary boundary;
    FakeAuthClient auth;
    ForceUpdateGate gate { nullptr };
    auth::AuthClientSlot clientSlot;
};

TEST_F(ApiClientTest, failingReadIsSentAgainAfterOneTwoAndFourSecondsThenTheLastErrorReachesTheCaller)
{
    backend.on("GET", path, Reply::serverError(503));
    const auto future = start(get());

    expectSends(1);
    // Each round stops 1 ms short and expects no send, then adds that millisecond and expects one.
    // The four sends fall at 0, 1, 3 and 7 s.
    for (const auto &[wait, sends] : { std::pair { 1s, 2u }, { 2s, 3u }, { 4s, 4u } }) {
        expectTimerWithin(wait);
        time.advance(wait - 1ms);
        expectSends(sends - 1);
        time.advance(1ms);
        expectSends(sends);
    }
    EXPECT_EQ(failureOf(future).status(), 503);
    // The retries are used up: another minute must not bring a fifth send.
    time.advance(60s);
    expectSends(4);
}

TEST_F(ApiClientTest, retryWaitCarriesJitterAndHonoursTheServersLongerHint)
{
    // A random value of 0.5 lengthens the first wait of 1000 ms by 250 ms.
    setJitterRandom([] { return 0.5; });
    backend.onSequence("GET", path, { Reply::serverError(503), Reply::json(200, R"({"ok":true})") });
    auto future = start(get());
    expectSends(1);
    expectTimerWithin(1250ms);
    time.advance(1249ms); // 1 s plus a quarter: the jittered first wait
    expectSends(1);
    time.advance(1ms);
    expectSends(2);
    EXPECT_EQ(responseOf(future).status, 200);

    setJitterRandom([] { return 0.0; });
    backend.clearLog();
    // The 503 is there to expose a retry: the caller would then see 503 instead of 429.
    backend.onSequence("GET", path, { Reply::tooManyRequests(1), Reply::serverError(503) });
    // 429 is a client error: never retried, whatever the hint.
    future = start(get());
    EXPECT_EQ(failureOf(future).status(), 429);
    expectSends(1);

    backend.clearLog();
    Reply hinted = Reply::serverError(503);
    // The hint of 1 s equals the usual first wait, so only silence until 4999 ms shows that the
    // minimum of 5 s was applied.
    hinted.headers.push_back({ "Retry-After", "1" });
    backend.onSequence("GET", path, { hinted, Reply::json(200, "{}") });
    future = start(get());
    expectSends(1);
    expectTimerWithin(5s);
    time.advance(4999ms); // a hint below 5 s counts as 5 s
    expectSends(1);
    time.advance(1ms);
    expectSends(2);
    EXPECT_EQ(responseOf(future).status, 200);
}

TEST_F(ApiClientTest, onlyPlainReadsThatFailedForTransientReasonsAreRetried)
{
    struct Case
    {
        const char *name;
        Request request;
        Reply reply;
    };
    // The next three are GET requests that differ from a retried read by the extra, the content
    // type, or the streamed reply they ask for.
    Request skip = get();
    skip.extras.insert(QLatin1String(extras::skipRetry), true);
    Request upload = get();
    upload.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    Request stream = get();
    stream.headers.set(QStringLiteral("Accept"), QStringLiteral("text/event-stream"));
    stream.options.responseKind = http::ResponseKind::Stream;
    const Case cases[] = {
        { "write", post(), Reply::serverError(503) },
        { "skipRetry", skip, Reply::serverError(503) },
        { "octet-stream", upload, Reply::serverError(503) },
        { "event stream", stream, Reply::serverError(503) },
        { "client error", get(), Reply::json(404, R"({"error":"NOT_FOUND"})") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearLog();
        // The route is registered for the case's own method, since the write is a POST; the count
        // below has to ask for the same method.
        backend.on(c.request.method.toStdString(), path, c.reply);
        const auto future = start(c.request);
        EXPECT_EQ(failureOf(future).kind(), Kind::BadResponse);
        // Well past the retry waits of 1, 2 and 4 s, 7 s together, so any resend would have come
        // due.
        time.advance(40s);
        expectSends(1, c.request.method.constData());
    }
}

TEST_F(ApiClientTest, readThatTimesOutIsRetried)
{
    Reply slow = Reply::json(200, "{}");
    slow.delay = 3s;
    backend.onSequence("GET", path, { slow, Reply::json(200, R"({"second":true})") });
    Request request = get();
    // A time-out of 5 s and the retry wait of 1 s fit well within the 30 s a read may take in all.
    request.options.receiveTimeout = 5s;
    const auto future = start(request);
    expectSends(1);
    expectTimerWithin(5s);
    time.advance(5s); // the receive time-out
    expectTimerWithin(1s);
    time.advance(1s); // the first retry wait
    expectSends(2);
    // The body tells the answers apart: only the second one has this key, so the result cannot be
    // the slow first reply.
    EXPECT_EQ(responseOf(future).body.toMap().value("second"), true);
}

TEST_F(ApiClientTest, readBudgetEndsTheReadAtThirtySecondsAndCancelsTheCopyInFlight)
{
    Reply hanging = Reply::json(200, "{}");
    // Keeps the second copy unanswered while the test moves the time on to the end of the budget.
    hanging.delay = 1500ms;
    backend.onSequence("GET", path, { Reply::serverError(503), hanging });
    const auto future = start(get());
    expectSends(1);
    expectTimerWithin(1s);
    time.advance(1s);
    expectSends(2); // the retry hangs on the server
    // The budget runs from the first send, not from the retry: 1 s of waiting and these 29 s make
    // 30.
    time.advance(29s);
    const RequestFailure failure = failureOf(future);
    EXPECT_EQ(failure.kind(), Kind::ReceiveTimeout);
    // The budget ends as the same kind of failure as an ordinary receive time-out, so the message
    // is what tells them apart.
    EXPECT_EQ(failure.message(), QStringLiteral("조회 요청의 누적 대기 한도를 넘었습니다"));
    // A single receive time-out is retried, but the end of the budget is final: no third send
    // follows.
    time.advance(60s);
    expectSends(2);
}

TEST_F(ApiClientTest, everyBackendRequestCarriesTheAppHeadersAndTheBearerToken)
{
    backend.on("GET", path, Reply::json(200, "{}"));
    responseOf(start(get()));
    // Version and build come from the PackageInfo given in SetUp, and the token from its session.
    // The JSON content type is there although a GET has no body.
    const RecordedRequest request = sent().at(0);
    EXPECT_EQ(request.header("X-App-Version"), "1.4.2");
    EXPECT_EQ(request.header("X-App-Build"), "142");
    EXPECT_EQ(request.header("X-App-Platform"), "linux");
    EXPECT_EQ(request.header("Authorization"), "Bearer t1");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
}

TEST_F(ApiClientTest, requestToAnotherOriginCarriesNeitherTokenNorAppHeaders)
{
    // A second fake backend has a base URL of its own, which makes it another origin for the
    // client.
    FakeBackend storage;
    storage.start();
    storage.on("GET", "/signed/audio.m4a", Reply::json(200, "{}"));
    responseOf(start(get((storage.baseUrl() + "/signed/audio.m4a?sig=abc").c_str())));
    const RecordedRequest request = storage.requests().at(0);
    // header() yields an optional, so these check that the headers are absent, not merely empty.
    EXPECT_FALSE(request.header("Authorization"));
    EXPECT_FALSE(request.header("X-App-Version"));
    EXPECT_FALSE(request.header("X-App-Platform"));
}

// Signed out, a backend request would only be refused: it never leaves, while a link to another host still goes.
TEST_F(ApiClientTest, withoutASessionNoRequestLeavesForTheBackend)
{
    // Both routes would answer 200, so a request that got out would succeed and failureOf would
    // throw.
    backend.on("GET", path, Reply::json(200, "{}"));
    backend.on("POST", path, Reply::json(200, "{}"));
    FakeBackend storage;
    storage.start();
    storage.on("GET", "/signed/audio.m4a", Reply::json(200, "{}"));
    auth.setSession(std::nullopt);

    for (Request request : { get(), post() }) {
        SCOPED_TRACE(request.method.constData());
        const RequestFailure failure = failureOf(start(std::move(request)));
        // The client stops the request itself, hence no status. It does not count as a 401, so
        // neither a refresh nor a sign-out follows.
        EXPECT_EQ(failure.kind(), Kind::Cancelled);
        EXPECT_EQ(failure.status(), 0);
    }
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_EQ(auth.refreshCalls(), 0);
    EXPECT_EQ(auth.signOutCalls(), 0);
    responseOf(start(get((storage.baseUrl() + "/signed/audio.m4a").c_str())));
    EXPECT_EQ(storage.requests().size(), 1u);
}

// A late refresh of another account can put that account's session into the client; until the owner guard has
// put the accepted one back, nothing goes out with it.
TEST_F(ApiClientTest, aSessionTheOwnerGuardDoesNotAdmitNeverLeaves)
{
    backend.on("GET", path, Reply::json(200, "{}"));
    SessionOwnerGuard ownerGuard;
    ownerGuard.attach(auth);
    // client() passes no guard, so this test makes its own client with the guard as the last
    // option.
    http::Client guarded
        = ApiClient::make({ QUrl(QString::fromStdString(backend.baseUrl())), gate, clientSlot, &ownerGuard });

    // The boundary still holds user-a, so a session of user-b does not match and its token must
    // not go out.
    auth.setSession(test::makeSession(QStringLiteral("user-b"), QStringLiteral("t-b")));
    const RequestFailure failure = failureOf(async::toFuture(guarded.send(get())));
    EXPECT_EQ(failure.kind(), Kind::Cancelled);
    EXPECT_TRUE(backend.requests().empty());

    // The token differs from the t1 of SetUp, but the account is the accepted one: the account
    // decides, not the token.
    auth.setSession(test::makeSession(QStringLiteral("user-a"), QStringLiteral("t-a")));
    responseOf(async::toFuture(guarded.send(get())));
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent().front().header("Authorization"), "Bearer t-a");
}

TEST_F(ApiClientTest, idsStayOneSegmentOfThePath)
{
    // Where "tasks/../user" would land if the id left its segment: a real route that answers.
    backend.on("GET", "/api/v1/user", Reply::json(200, "{}"));
    // The slash inside an id has to arrive as %2F; a plain one would split the id into two
    // segments, and the dots would then climb out of tasks.
    const std::pair<QString, const char *> cases[] = {
        { QStringLiteral("../user"), "/api/v1/tasks/..%2Fuser" },
        { QStringLiteral("a/b"), "/api/v1/tasks/a%2Fb" },
    };
    for (const auto &[id, arrives] : cases) {
        SCOPED_TRACE(id.toStdString());
        backend.on("GET", arrives, Reply::json(200, "{}"));
        Request request;
        request.url = QUrl(http::pathFromSegments({ "api", "v1", "tasks", id }));
        const auto future = start(request);
        EXPECT_TRUE(test::spinUntil([&] { return future.isFinished(); }, 5s));
        EXPECT_EQ(sent("GET", arrives).size(), 1u);
    }
    EXPECT_TRUE(sent("GET", "/api/v1/user").empty());
    // One request per case in the whole log: none went to a further route.
    EXPECT_EQ(backend.requests().size(), std::size(cases));
    // Encoding does not help here: two dots stay a step upwards in a path, and an empty id leaves
    // no segment to name. Both are refused before a request exists.
    EXPECT_THROW(http::pathFromSegments({ "api", "v1", "tasks", ".." }), std::invalid_argument);
    EXPECT_THROW(http::pathFromSegments({ "api", "v1", "tasks", "" }), std::invalid_argument);
}

TEST_F(ApiClientTest, unauthorizedRequestIsRefreshedOnceAndSentAgainWithTheNewToken)
{
    backend.onSequence("GET", path, { Reply::json(401, "{}"), Reply::json(200, R"({"ok":true})") });
    EXPECT_EQ(responseOf(start(get())).status, 200);
    EXPECT_EQ(auth.refreshCalls(), 1);
    // The fake's refresh appends a plus sign to the token, so t1+ proves that the resend took the
    // new session and not the one it started with.
    EXPECT_EQ(sent().at(1).header("Authorization"), "Bearer t1+");
    EXPECT_EQ(SignOutIntent::recentSourceOrUnknown(), SignOutSource::unknown);
}

TEST_F(ApiClientTest, secondUnauthorizedAfterTheRefreshReachesTheCaller)
{
    // Every send meets 401, also the one with the new token. The request then gives up after two
    // sends instead of refreshing in a loop, and as the refresh itself worked, the session stays.
    backend.on("GET", path, Reply::json(401, "{}"));
    EXPECT_EQ(failureOf(start(get())).status(), 401);
    EXPECT_EQ(auth.refreshCalls(), 1);
    EXPECT_EQ(auth.signOutCalls(), 0);
    expectSends(2);
}

TEST_F(ApiClientTest, refreshFailuresSignOutOnlyForAnInvalidSession)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        int signOuts;
        SignOutSource intent;
    };
    const auto failWith = [this](auth::AuthError::Kind kind) {
        auth.setRefreshAnswer([kind]() -> QCoro::Task<std::optional<auth::Session>> {
            // The co_return below is never reached, but it makes the lambda a coroutine, so the
            // error is delivered through the task when it is awaited instead of being thrown by
            // the call.
            throw auth::AuthError(kind, QStringLiteral("refresh failed"));
            co_return std::nullopt;
        });
    };
    const Case cases[] = {
        { "temporary", [&] { failWith(auth::AuthError::Kind::RetryableFetch); }, 0, SignOutSource::unknown },
        { "no session", [&] { failWith(auth::AuthError::Kind::SessionMissing); }, 0, SignOutSource::unknown },
        { "not from the service",
            [&] {
                auth.setRefreshAnswer([]() -> QCoro::Task<std::optional<auth::Session>> {
                    // An error that is not an AuthError says nothing about the session, so it must
                    // not end it.
                    throw std::runtime_error("disk full");
                    co_return std::nullopt;
                });
            },
            0, SignOutSource::unknown },
        { "invalid session", [&] { auth.refuseRefresh(); }, 1, SignOutSource::refreshFailed401 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a new fake clears the call counts and the refresh answer of the case before.
        // The slot still points to the same object.
        auth = FakeAuthClient();
        auth.setSession(test::makeSession(QStringLiteral("user-a"), QStringLiteral("t1")));
        SignOutIntent::clear();
        c.arrange();
        backend.on("GET", path, Reply::json(401, "{}"));
        // Whatever became of the refresh, the caller gets the 401 of its own request.
        EXPECT_EQ(failureOf(start(get())).status(), 401);
        EXPECT_EQ(auth.signOutCalls(), c.signOuts);
        EXPECT_EQ(SignOutIntent::recentSourceOrUnknown(), c.intent);
    }
}

// Ten reads go out together and each meets 401. The refresh is held open until all ten first tries have reached the
// backend and their 401s the client, so every one of them asks for a refresh while it runs: they must share it,
// and each read is sent again once with the new token.
void ApiClientTest::expectTenUnauthorizedReadsShareOneRefresh(
    const std::function<int()> &refreshesStarted, const std::function<void()> &releaseRefresh)
{
    std::vector<async::Future<Response>> futures;
    for (int i = 0; i < 10; ++i)
        futures.push_back(start(get()));
    ASSERT_TRUE(test::spinUntil([&] { return sent().size() >= 10; }, 5s));
    test::spinUntil([] { return false; }, 300ms); // lets the ten 401s reach the client while the refresh is held
    // Still the ten first tries: none is sent again before there is a new token.
    EXPECT_EQ(sent().size(), 10u);
    EXPECT_EQ(refreshesStarted(), 1);

    releaseRefresh();
    for (const auto &future : futures)
        EXPECT_EQ(responseOf(future).status, 200);
    // Ten first tries and one resend for each.
    expectSends(20);
    // Checked again because a read that reacted late to its 401 could have started a second
    // refresh after the first was done.
    EXPECT_EQ(refreshesStarted(), 1);
}

TEST_F(ApiClientTest, tenParallelUnauthorizedRequestsShareOneRefresh)
{
    // Answers by token, so a resend that still carried the old one would meet 401 again and fail.
    backend.on("GET", path, [](const RecordedRequest &request) {
        return request.header("Authorization") == "Bearer t1+" ? Reply::json(200, "{}") : Reply::json(401, "{}");
    });
    async::Promise<void> held;
    // The captured copy of the promise shares its state with `held`, so setting the value outside
    // releases the refresh waiting in here.
    auth.setRefreshAnswer([held]() -> QCoro::Task<std::optional<auth::Session>> {
        const async::Future<void> released = held.future();
        co_await released;
        co_return test::makeSession(QStringLiteral("user-a"), QStringLiteral("t1+"));
    });

    expectTenUnauthorizedReadsShareOneRefresh([this] { return auth.refreshCalls(); }, [&held] { held.setValue(); });
}

TEST_F(ApiClientTest, tenParallelUnauthorizedRequestsShareOneRefreshOfTheHostedClient)
{
    // Repeats the check with a HostedAuthClient in the slot: what counts here is the refresh
    // grants that reach the auth service, not the calls on a fake.
    fakebackend::FakeAuthService service(backend);
    auth::HostedAuthOptions options;
    options.authUrl = QUrl(QString::fromStdString(service.baseUrl()));
    options.sessionStorage = std::make_shared<auth::MemorySessionStorage>();
    options.verifierStorage = std::make_shared<auth::MemoryVerifierStorage>();
    // With the client's own refreshing off, any refresh grant in the log was caused by a 401.
    options.autoRefresh = false;
    auth::HostedAuthClient hosted(std::move(options));
    test::await(hosted.initialize());
    const fakebackend::FakeAuthUser demo = service.demoUser();
    const auth::Session signedIn = test::await(
        hosted.signInWithPassword(QString::fromStdString(demo.email), QString::fromStdString(demo.password)));
    clientSlot.set(&hosted);

    // The session's first token meets 401; a token the service handed out since is accepted.
    backend.on("GET", path, [&service, first = signedIn.accessToken.toStdString()](const RecordedRequest &request) {
        // The 7 is the length of the prefix with its space; a header without it leaves the token
        // empty.
        const std::string authorization = request.header("Authorization").value_or("");
        const std::string token = authorization.starts_with("Bearer ") ? authorization.substr(7) : std::string();
        return token != first && service.isAccessTokenValid(token) ? Reply::json(200, "{}") : Reply::json(401, "{}");
    });
    // Held only now, because the sign-in above needs its answer from the service first.
    service.hold(fakebackend::FakeAuthRoute::Token);
    const auto refreshGrants = [&service] {
        const auto grants = service.requests(fakebackend::FakeAuthRoute::Token);
        // Picks the refreshes by their query, so that other grants in the log of this route do not
        // count.
        return int(std::count_if(grants.begin(), grants.end(),
            [](const RecordedRequest &grant) { return grant.query == "grant_type=refresh_token"; }));
    };

    expectTenUnauthorizedReadsShareOneRefresh(refreshGrants, [&service] { service.release(); });
    EXPECT_TRUE(hosted.currentSession()) << "a spent refresh token was used again and the session ended";
}

TEST_F(ApiClientTest, requestsWithTheirOwnTokenAreNeitherStampedNorRefreshed)
{
    backend.on("POST", "/api/v1/push/unregister", Reply::json(401, "{}"));
    Request request = post("/api/v1/push/unregister");
    // A header set by the caller stays as it is. A refresh would renew the session's token and not
    // this one, so its 401 goes straight to the caller.
    request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer leaving"));
    EXPECT_EQ(failureOf(start(request)).status(), 401);
    EXPECT_EQ(sent("POST", "/api/v1/push/unregister").at(0).header("Authorization"), "Bearer leaving");
    EXPECT_EQ(auth.refreshCalls(), 0);
}

TEST_F(ApiClientTest, requestOfAnAccountThatLeftIsNeverSentAlsoNotOnARetry)
{
    backend.on("GET", path, Reply::json(200, "{}"));
    Request stale = get();
    // Stamped before the boundary opens, so the account is already out of date when the request
    // starts. The route would answer 200, but the request must not get that far.
    setRequestAccount(stale, boundary.captureAccount());
    boundary.openBoundary();
    RequestFailure failure = failureOf(start(stale));
    EXPECT_EQ(failure.kind(), Kind::Cancelled);
    expectSends(0);

    backend.on("GET", path, Reply::serverError(503));
    // Without a stamp of its own this request belongs to the account of the moment it starts,
    // after the first boundary. Its first send goes out, and only the second boundary makes it
    // stale.
    const auto future = start(get());
    expectSends(1);
    expectTimerWithin(1s);
    boundary.openBoundary(); // signed out during the back-off wait
    time.advance(1s);
    failure = failureOf(future);
    EXPECT_EQ(failure.kind(), Kind::Cancelled);
    expectSends(1);
}

TEST_F(ApiClientTest, upgradeRequiredRaisesTheGateAlsoFromAStreamedReply)
{
    const std::string body = R"({"error":"APP_UPDATE_REQUIRED","details":{"store_url":"https://example.com/s"}})";
    backend.on("GET", path, Reply::json(426, body));
    EXPECT_EQ(failureOf(start(get())).status(), 426);
    ASSERT_TRUE(gate.shown());
    EXPECT_EQ(gate.current()->storeUrl, QStringLiteral("https://example.com/s"));

    // The fixture's gate is already up from the first reply, so the streamed reply needs a fresh
    // one to show that it raises the gate too.
    ForceUpdateGate streamGate { nullptr };
    Request chat = post("/api/v1/chat/stream");
    chat.headers.set(QStringLiteral("Accept"), QStringLiteral("text/event-stream"));
    chat.options.responseKind = http::ResponseKind::Stream;
    // The first ten bytes end right after the opening quote of the error value, so neither piece
    // is JSON by itself: the body must be collected before it is read.
    Reply upgrade = Reply::stream({ body.substr(0, 10), body.substr(10) }, 10ms, "application/json");
    upgrade.status = 426;
    backend.on("POST", "/api/v1/chat/stream", upgrade);
    const auto streamed = async::toFuture(
        ApiClient::make({ QUrl(QString::fromStdString(backend.baseUrl())), streamGate, clientSlot }).send(chat));
    const RequestFailure failure = failureOf(streamed);
    EXPECT_EQ(failure.status(), 426);
    EXPECT_EQ(failure.body().toMap().value("error"), QStringLiteral("APP_UPDATE_REQUIRED"));
    ASSERT_TRUE(streamGate.shown());
    EXPECT_EQ(streamGate.current()->storeUrl, QStringLiteral("https://example.com/s"));
}

TEST_F(ApiClientTest, accountGoneSignsOutOnlyForTheCurrentAccountsPlainReply)
{
    const std::string gone = R"({"error":"ACCOUNT_GONE"})";
    backend.on("GET", path, Reply::json(410, gone));
    EXPECT_EQ(failureOf(start(get())).status(), 410);
    EXPECT_EQ(auth.signOutCalls(), 1);
    EXPECT_EQ(SignOutIntent::recentSourceOrUnknown(), SignOutSource::accountGone410);

    // A caller-supplied token carries no stamp: the current session stays.
    auth = FakeAuthClient();
    // The new fake starts at zero sign-outs, so the final check covers just the two requests that
    // follow and not the one above.
    auth.setSession(test::makeSession(QStringLiteral("user-a"), QStringLiteral("t1")));
    Request own = get();
    own.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer other"));
    EXPECT_EQ(failureOf(start(own)).status(), 410);

    // A streamed reply's body is never read for 410.
    Reply streamed = Reply::stream({ gone }, 0ms, "application/json");
    streamed.status = 410;
    backend.on("GET", path, streamed);
    Request stream = get();
    stream.options.responseKind = http::ResponseKind::Stream;
    stream.extras.insert(QLatin1String(extras::skipRetry), true);
    EXPECT_EQ(failureOf(start(stream)).status(), 410);
    EXPECT_EQ(auth.signOutCalls(), 0);
}

// The reader behind the streamed update check: it must bound what it collects and accept nothing
// but a JSON object.
TEST(SmallJsonBody, acceptsUpTo64KiBOfJsonAndNothingElse)
{
    const auto read = [](const QByteArray &bytes) {
        http::BodyStream stream([] {});
        http::BodyStreamWriter writer(stream);
        // Pushed in pieces of 1000 bytes, so the limit has to hold for the sum: 65536 bytes arrive
        // as 65 full pieces and one of 536.
        for (qsizetype at = 0; at < bytes.size(); at += 1000)
            writer.push(bytes.mid(at, 1000));
        writer.finish();
        return test::await(ApiClient::readSmallJsonBody(stream));
    };
    const QByteArray head = R"({"error":"APP_UPDATE_REQUIRED","pad":")";
    // The 2 stands for the closing quote and brace, which brings the total to exactly 65536 bytes.
    const QByteArray exact = head + QByteArray(65536 - head.size() - 2, 'x') + "\"}";
    ASSERT_EQ(exact.size(), 65536);
    EXPECT_TRUE(read(exact));
    // One more padding byte makes 65537. The text is still valid JSON, so its size alone gets it
    // refused.
    EXPECT_FALSE(read(head + QByteArray(65536 - head.size() - 1, 'x') + "\"}"));
    // Valid JSON, but an array and not an object.
    EXPECT_FALSE(read("[1,2]"));
    // The byte 0xff cannot occur in UTF-8, so the text is refused although its structure is that
    // of an object.
    EXPECT_FALSE(read("{\"a\":\"\xff\"}"));
    EXPECT_FALSE(read("{broken"));
}

} // namespace
} // namespace tavoni
