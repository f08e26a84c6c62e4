/*
 * Signs in to the fake authentication service over HTTP, posts consents to the account routes on
 * the same backend and reads the recorded age answer straight from the routes object. The set-up
 * leaves a started backend and a bearer token, and each consent post depends on both.
 */
#include "platform/http/client.h"
#include "tests/fakebackend/fake_account_routes.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <memory>

namespace tavoni::fakebackend {
namespace {

class AccountRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.start();
        client = std::make_unique<http::Client>(
            http::ClientOptions { .baseUrl = QUrl(QString::fromStdString(backend.baseUrl())) });
        const FakeAuthUser demo = auth.demoUser();
        http::Request signIn;
        signIn.method = "POST";
        signIn.url = QUrl(QString::fromStdString(auth.baseUrl() + "/token?grant_type=password"));
        signIn.setJson(QJsonDocument(QJsonObject {
            { "email", QString::fromStdString(demo.email) }, { "password", QString::fromStdString(demo.password) } }));
        token = test::await(client->send(signIn)).body.toMap().value("access_token").toString();
    }

    void TearDown() override
    {
        // The network manager belongs to the thread and outlives the fixture, so its kept
        // connections are dropped before the backend they lead to stops.
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
    }

    void postConsent(const char *type, std::optional<bool> ageConfirmed)
    {
        QJsonObject body { { "items", QJsonArray { QJsonObject { { "type", type }, { "version", "1" } } } } };
        // No value leaves the key out altogether, which differs from sending false: an absent
        // answer must keep the one on record, while false replaces it.
        if (ageConfirmed)
            body.insert("age_14_confirmed", *ageConfirmed);
        http::Request request;
        request.method = "POST";
        request.url = QUrl("/api/v1/consents");
        request.headers.set("Authorization", "Bearer " + token);
        request.setJson(QJsonDocument(body));
        test::await(client->send(request));
    }

    // Both services take the backend by reference, so it is declared first and destroyed last.
    FakeBackend backend;
    FakeAuthService auth { backend };
    FakeAccountRoutes account { backend, auth };
    std::unique_ptr<http::Client> client;
    QString token;
};

TEST_F(AccountRoutesTest, AConsentWithoutTheAgeAnswerKeepsTheAnswerGivenBefore)
{
    const struct
    {
        const char *type;
        std::optional<bool> sent;
        std::optional<bool> kept;
    } steps[] = {
        { "ai_processing", std::nullopt, std::nullopt },
        { "terms", true, true },
        // The AI consent asks nothing about the age.
        { "ai_processing", std::nullopt, true },
        { "terms", false, false },
        { "ai_processing", std::nullopt, false },
    };
    // The steps share one account and build on each other: the third expects true only because the
    // second sent it.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.type);
        postConsent(step.type, step.sent);
        EXPECT_EQ(account.ageConfirmed(auth.demoUser().id), step.kept);
    }
}

} // namespace
} // namespace tavoni::fakebackend
