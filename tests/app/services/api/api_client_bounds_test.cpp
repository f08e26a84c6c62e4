// What the backend client does not let another host or a slow or oversized answer do to the app.

#include "app/core/account_boundary.h"
#include "app/services/api/api_client.h"
#include "app/services/session/sign_out_intent.h"
#include "app/shell/force_update_gate.h"
#include "platform/auth/hosted_auth_client.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_auth_storage.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_client.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::FakeAuthRoute;
using fakebackend::FakeAuthService;
using fakebackend::FakeBackend;
using fakebackend::RecordedRequest;
using fakebackend::Reply;
using http::Request;
using http::RequestFailure;
using http::Response;
using Kind = RequestFailure::Kind;

constexpr char path[] = "/api/v1/tasks";

Request get(const std::string &target)
{
    Request request;
    request.url = QUrl(QString::fromStdString(target));
    return request;
}

RequestFailure failureOf(const async::Future<Response> &future)
{
    if (!test::spinUntil([&] { return future.isFinished(); }, 5s))
        throw std::logic_error("the request is still waiting");
    try {
        future.result();
    } catch (const RequestFailure &failure) {
        return failure;
    }
    throw std::logic_error("the request succeeded");
}

class ApiClientBoundsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.start();
        setAccountBoundary(&boundary);
        boundary.setAccountId(QStringLiteral("user-a"));
        SignOutIntent::clear();
    }

    void TearDown() override
    {
        clientSlot.set(nullptr);
        setAccountBoundary(nullptr);
        SignOutIntent::clear();
    }

    http::Client client()
    {
        return ApiClient::make({ QUrl(QString::fromStdString(backend.baseUrl())), gate, clientSlot });
    }

    async::Future<Response> start(Request request) { return async::toFuture(client().send(std::move(request))); }

    async::ManualTime time;
    FakeBackend backend;
    ManualAccountBoundary boundary;
    ForceUpdateGate gate { nullptr };
    auth::AuthClientSlot clientSlot;
};

// A signed storage link lives on another host; its refusals are about the link, never about the session or the
// app's version. The same answers from the backend itself do act (the other tests of the client show that).
TEST_F(ApiClientBoundsTest, anotherOriginsRefusalsChangeNeitherTheSessionNorTheGate)
{
    test::FakeAuthClient auth;
    clientSlot.set(&auth);
    FakeBackend storage;
    storage.start();
    const auth::Session session = test::makeSession(QStringLiteral("user-a"), QStringLiteral("t1"));
    const struct
    {
        const char *name;
        Reply reply;
    } cases[] = {
        { "401", Reply::json(401, R"({"error":"UNAUTHORIZED"})") },
        { "410 account gone", Reply::json(410, R"({"error":"ACCOUNT_GONE"})") },
        { "426 update required",
            Reply::json(426, R"({"error":"APP_UPDATE_REQUIRED","details":{"store_url":"https://example.com/s"}})") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auth = test::FakeAuthClient();
        auth.setSession(session);
        storage.clearLog();
        storage.on("GET", "/signed/audio.m4a", c.reply);

        const RequestFailure failure = failureOf(start(get(storage.baseUrl() + "/signed/audio.m4a?sig=abc")));

        EXPECT_EQ(failure.status(), c.reply.status);
        EXPECT_EQ(storage.requests().size(), 1u); // no resend with a fresh token
        EXPECT_EQ(auth.refreshCalls(), 0);
        EXPECT_EQ(auth.signOutCalls(), 0);
        EXPECT_TRUE(auth.currentSession() == session);
        EXPECT_EQ(SignOutIntent::recentSourceOrUnknown(), SignOutSource::unknown);
        EXPECT_FALSE(gate.shown());
    }
}

// The refresh is shared: every request answered 401 waits on the one token grant. A grant whose answer trickles in
// one byte a second never trips the pause limit, so only its deadline lets the waiting requests go.
TEST_F(ApiClientBoundsTest, aTricklingTokenGrantEndsAtItsDeadlineAndReleasesEveryWaitingRequest)
{
    FakeAuthService service(backend);
    auth::HostedAuthOptions options;
    options.authUrl = QUrl(QString::fromStdString(service.baseUrl()));
    options.sessionStorage = std::make_shared<auth::MemorySessionStorage>();
    options.verifierStorage = std::make_shared<auth::MemoryVerifierStorage>();
    options.autoRefresh = false;
    auth::HostedAuthClient auth(options);
    test::await(auth.initialize());
    const fakebackend::FakeAuthUser demo = service.demoUser();
    const auth::Session session = test::await(
        auth.signInWithPassword(QString::fromStdString(demo.email), QString::fromStdString(demo.password)));
    boundary.setAccountId(session.user.id);
    clientSlot.set(&auth);

    backend.on("GET", path, Reply::json(401, R"({"error":"UNAUTHORIZED"})"));
    service.setTrickle(1s, FakeAuthRoute::Token);
    const auto refreshes = [&] {
        std::size_t count = 0;
        for (const RecordedRequest &request : service.requests(FakeAuthRoute::Token))
            count += request.query == "grant_type=refresh_token";
        return count;
    };

    std::vector<async::Future<Response>> waiting;
    for (int i = 0; i < 10; ++i)
        waiting.push_back(start(get(path)));
    ASSERT_TRUE(test::spinUntil([&] { return refreshes() == 1 && backend.requestsTo("GET", path).size() == 10; }));
    test::spinUntil([] { return false; }, 300ms); // the grant's head and first bytes come in
    for (const auto &request : waiting)
        EXPECT_FALSE(request.isFinished());

    time.advance(auth::tokenGrantDeadline);

    for (const auto &request : waiting) {
        const RequestFailure failure = failureOf(request);
        EXPECT_EQ(failure.kind(), Kind::BadResponse);
        EXPECT_EQ(failure.status(), 401);
    }
    EXPECT_EQ(refreshes(), 1u);
    // A grant that ran out of time is a temporary failure: the session stays.
    EXPECT_TRUE(auth.currentSession() == session);
    EXPECT_EQ(SignOutIntent::recentSourceOrUnknown(), SignOutSource::unknown);
}

} // namespace
} // namespace tavoni
