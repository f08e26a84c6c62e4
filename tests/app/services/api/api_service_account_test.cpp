/*
 * Runs the account calls of ApiService, such as consents, notices, acquisition, seen markers,
 * session check and push unregistering, against a fake HTTP backend. Each test sets a canned reply
 * for a route, awaits the call, then checks the parsed result or the recorded request. The replies
 * show two levels of strictness: a list of the wrong shape fails the call, while an unusable
 * notice or consent inside a good list is skipped. The backend log grows across calls, so a test
 * that repeats a route has to clear it before reading the body again.
 */
#include "app/core/format_error.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/shell/force_update_gate.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_client.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using fakebackend::FakeBackend;
using fakebackend::Reply;
using test::await;

// Signs in with the token "current", which the unregister test relies on to tell the session token
// from one passed in.
class ApiServiceAccountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.start();
        api = std::make_unique<ApiService>(
            ApiClient::make({ QUrl(QString::fromStdString(backend.baseUrl())), gate, clientSlot }));
        auth.setSession(test::makeSession(QStringLiteral("user-a"), QStringLiteral("current")));
        clientSlot.set(&auth);
    }
    // Members are destroyed in reverse order, so auth goes first while api and the slot still
    // exist. Emptying the slot here keeps it from holding a dangling pointer.
    void TearDown() override { clientSlot.set(nullptr); }

    // Returns the body of the first recorded request to the route, not the latest. Without
    // clearLog between two calls, the second check would read the first body again.
    std::string bodyOf(const char *method, const char *path) const
    {
        return backend.requestsTo(method, path).at(0).body;
    }

    FakeBackend backend;
    ForceUpdateGate gate { nullptr };
    auth::AuthClientSlot clientSlot;
    std::unique_ptr<ApiService> api;
    test::FakeAuthClient auth;
};

// Bodies are compared as raw text, so key order counts as well as content.
TEST_F(ApiServiceAccountTest, bodiesKeepTheirKeyOrderAndLeaveOutWhatIsNotGiven)
{
    for (const char *path : { "/api/v1/consents", "/api/v1/user/acquisition", "/api/v1/user/seen/tutorial_intro" })
        backend.on("POST", path, Reply::json(200, "{}"));

    await(api->recordConsents({ { "ai_processing", "3" } }));
    EXPECT_EQ(bodyOf("POST", "/api/v1/consents"), R"({"items":[{"type":"ai_processing","version":"3"}]})");
    backend.clearLog();
    await(api->recordConsents({ { "terms", "2" } }, std::nullopt, true));
    EXPECT_EQ(
        bodyOf("POST", "/api/v1/consents"), R"({"items":[{"type":"terms","version":"2"}],"age_14_confirmed":true})");

    // With no answer the whole survey object is left out, and the version 1 goes with it. The
    // reply {} has no accepted field, which reads as false.
    EXPECT_FALSE(await(api->postAcquisition({}, std::nullopt, std::nullopt, 1)));
    EXPECT_EQ(bodyOf("POST", "/api/v1/user/acquisition"), "{}");
    backend.clearLog();
    await(api->postAcquisition({}, std::nullopt, QStringLiteral("skipped"), 1));
    EXPECT_EQ(bodyOf("POST", "/api/v1/user/acquisition"), R"({"survey":{"answer":"skipped","version":1}})");

    await(api->markSeen(
        QStringLiteral("tutorial_intro"), std::nullopt, QStringLiteral("completed"), 3, QStringLiteral("finish")));
    EXPECT_EQ(
        bodyOf("POST", "/api/v1/user/seen/tutorial_intro"), R"({"outcome":"completed","step":3,"exit":"finish"})");
}

// Versions may arrive as numbers or text and are read as text, while flags count only when they
// are the JSON value true.
TEST_F(ApiServiceAccountTest, repliesAreReadByTheirShape)
{
    backend.on("GET", "/api/v1/legal/versions", Reply::json(200, R"({"terms":3,"privacy":"2"})"));
    const QMap<QString, QString> versions = await(api->getLegalVersions());
    EXPECT_EQ(versions.value("terms"), "3");
    EXPECT_EQ(versions.value("privacy"), "2");

    backend.on("GET", "/api/v1/legal/required-reconsents", Reply::json(200, R"({"other":[]})"));
    // Caught by hand because the message is checked too: it must name the missing key.
    try {
        await(api->getRequiredReconsents());
        ADD_FAILURE() << "a reply without the list was accepted";
    } catch (const FormatError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("응답의 필수 목록을 읽을 수 없습니다: required_reconsents"));
    }
    // One element that is not text fails the whole list; it is not dropped, so the caller never
    // gets a shortened list of required consents.
    backend.on("GET", "/api/v1/legal/required-reconsents", Reply::json(200, R"({"required_reconsents":["terms",3]})"));
    EXPECT_THROW(await(api->getRequiredReconsents()), FormatError);

    // The text "true" is not the boolean true, so this reads as not accepted without raising an
    // error.
    backend.on("POST", "/api/v1/user/acquisition", Reply::json(200, R"({"accepted":"true"})"));
    EXPECT_FALSE(await(api->postAcquisition({}, std::nullopt, QStringLiteral("a"), 1)));
    backend.on("POST", "/api/v1/user/acquisition", Reply::json(200, R"({"accepted":true})"));
    EXPECT_TRUE(await(api->postAcquisition({}, std::nullopt, QStringLiteral("a"), 1)));

    backend.on("GET", "/api/v1/user/seen/tutorial_intro", Reply::json(200, R"({"seen":1})"));
    EXPECT_FALSE(await(api->hasSeenMarker()));
}

TEST_F(ApiServiceAccountTest, noticesAndConsentsKeepOnlyTheItemsTheirRuleReads)
{
    // Of seven entries only ids 7 and 8.0 survive. Dropped are the fractional id 9.5, the text id
    // "10", the empty title, the missing body and the bare number 3.
    backend.on("GET", "/api/v1/notices",
        Reply::json(200,
            R"({"notices":[{"id":7,"title":"점검","body":"밤에 쉽니다"},{"id":8.0,"title":"새 기능","body":"요약"},)"
            R"({"id":9.5,"title":"반쪽","body":"글"},{"id":"10","title":"글자 번호","body":"글"},)"
            R"({"id":11,"title":"","body":"빈 제목"},{"id":12,"title":"본문 없음"},3]})"));
    const QList<Notice> notices = await(api->getUnseenNotices());
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[0].id, 7);
    EXPECT_EQ(notices[0].title, QStringLiteral("점검"));
    EXPECT_EQ(notices[0].body, QStringLiteral("밤에 쉽니다"));
    EXPECT_EQ(notices[1].id, 8) << "an integral double is an integer";

    // Skipping applies to items only. An object in place of the list is an error, so it can't pass
    // for having no notices.
    backend.on("GET", "/api/v1/notices", Reply::json(200, R"({"notices":{}})"));
    EXPECT_THROW(await(api->getUnseenNotices()), FormatError);

    // The numeric version 3 is read as "3" and a null revoked_at as no value. The entry without a
    // type and the bare string are skipped.
    backend.on("GET", "/api/v1/consents",
        Reply::json(200,
            R"({"consents":[{"type":"terms","version":3,"revoked_at":null},)"
            R"({"type":"ai_processing","version":"2","revoked_at":"2026-03-01T00:00:00Z"},{"version":"1"},"terms"]})"));
    const QList<ConsentRecord> consents = await(api->getConsents());
    ASSERT_EQ(consents.size(), 2);
    EXPECT_EQ(consents[0].type, QStringLiteral("terms"));
    EXPECT_EQ(consents[0].version, QStringLiteral("3"));
    EXPECT_EQ(consents[0].revokedAt, std::nullopt);
    EXPECT_EQ(consents[1].version, QStringLiteral("2"));
    EXPECT_EQ(consents[1].revokedAt, QStringLiteral("2026-03-01T00:00:00Z"));

    backend.on("GET", "/api/v1/consents", Reply::json(200, R"({"consents":null})"));
    EXPECT_THROW(await(api->getConsents()), FormatError);
}

// With the argument true, a 503 reaches the caller after a single request instead of being
// retried.
TEST_F(ApiServiceAccountTest, bootSessionCheckIsSentOnceWithShortLimits)
{
    backend.on("GET", "/api/v1/user/session", Reply::serverError(503));
    EXPECT_THROW(await(api->getSessionStatus(true)), http::RequestFailure);
    EXPECT_EQ(backend.requestsTo("GET", "/api/v1/user/session").size(), 1u);
}

// The session holds "current", so seeing "leaving" in the header proves that the token passed in
// replaces the session's. The push token travels separately, in the body.
TEST_F(ApiServiceAccountTest, unregisteringWithTheLeavingTokenKeepsThatToken)
{
    backend.on("POST", "/api/v1/push/unregister", Reply::json(200, "{}"));
    await(api->unregisterPushToken(QStringLiteral("push-1"), QStringLiteral("leaving")));
    const auto sent = backend.requestsTo("POST", "/api/v1/push/unregister").at(0);
    EXPECT_EQ(sent.header("Authorization"), "Bearer leaving");
    EXPECT_EQ(sent.body, R"({"token":"push-1"})");
}

} // namespace
} // namespace tavoni
