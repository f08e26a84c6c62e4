/*
 * Checks how a session works out its expiry from a service answer, without a client or a service.
 * Each case builds an answer, parses it at a fixed time, then parses the session's own JSON again
 * at a later time, because that text is what gets stored and must give the same expiry.
 */
#include "platform/auth/auth_client.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace tavoni::test {
namespace {

// A fixed time keeps the expected values plain: the exp of 1700000500 used below is now + 500.
constexpr qint64 now = 1'700'000'000;

// Encodes header and payload as unpadded base64url, as a JWT needs. The signature is just a word,
// so the token is good only for reading its payload.
QString jwtWithPayload(const QByteArray &payload)
{
    const auto part = [](const QByteArray &json) {
        return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"HS256","typ":"JWT"})") + QLatin1Char('.') + part(payload) + QStringLiteral(".signature");
}

TEST(Session, AnAnswerWithoutExpiryReadsTheTokensOwnOrLeavesItUnknownNeverExpiredNow)
{
    struct Case
    {
        const char *name;
        QJsonObject fields;
        QString accessToken;
        qint64 expiresAt; // 0: unknown
    };
    // The cases run from the strongest source to none. With both fields given, expires_at wins:
    // now + 10, not now + 3600.
    const Case cases[] = {
        { "its own expires_at", { { "expires_at", now + 10 }, { "expires_in", 3600 } }, QStringLiteral("opaque"),
            now + 10 },
        { "expires_in", { { "expires_in", 3600 } }, QStringLiteral("opaque"), now + 3600 },
        { "only the token's exp", {}, jwtWithPayload(R"({"sub":"u1","exp":1700000500})"), now + 500 },
        { "a token without exp", {}, jwtWithPayload(R"({"sub":"u1"})"), 0 },
        { "an opaque token", {}, QStringLiteral("opaque"), 0 },
        { "a token whose payload is no JSON", {}, QStringLiteral("a.b.c"), 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject answer = c.fields;
        answer.insert(QStringLiteral("access_token"), c.accessToken);
        answer.insert(QStringLiteral("refresh_token"), QStringLiteral("r"));
        answer.insert(QStringLiteral("user"), QJsonObject { { "id", "u1" } });

        const auth::Session session = auth::Session::fromJson(QJsonDocument(answer).toJson(), now);

        EXPECT_EQ(session.expiresAt, c.expiresAt);
        EXPECT_EQ(session.expiryKnown(), c.expiresAt != 0);
        // What is persisted says the same when read again later.
        const QJsonObject stored = QJsonDocument::fromJson(session.json).object();
        EXPECT_EQ(stored.contains(QStringLiteral("expires_at")), c.expiresAt != 0);
        // Read 100 s later, a stored expires_in alone would give now + 3700 where now + 3600 is
        // expected. The stored text therefore has to hold the absolute time.
        EXPECT_EQ(auth::Session::fromJson(session.json, now + 100).expiresAt, c.expiresAt);
    }
}

} // namespace
} // namespace tavoni::test
