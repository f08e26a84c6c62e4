/*
 * Pins the PKCE helpers and the authorize address to exact results. The verifier tests feed
 * newCodeVerifier a counting byte source, so a difference between two such verifiers can come only
 * from the bytes drawn. The address test builds a URL from a base, a provider, a redirect and a
 * challenge, then takes its query apart again.
 */
#include "platform/auth/auth_api.h"
#include "platform/auth/pkce.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrlQuery>

#include <cstring>

namespace {

using namespace tavoni::auth;

// Hands out the bytes it was given, so the verifier is known in advance.
class ScriptedRandom final : public tavoni::ids::RandomSource
{
public:
    explicit ScriptedRandom(quint8 seed)
        : m_next(seed)
    {
    }
    void fill(std::span<quint8> bytes) override
    {
        // The counter runs on from call to call and wraps from 255 to 0: seed 0 gives 0, 1, 2 and
        // seed 1 gives 1, 2, 3.
        for (quint8 &b : bytes)
            b = m_next++;
    }

private:
    quint8 m_next;
};

TEST(Pkce, ChallengeOfTheRfcExampleVerifier)
{
    EXPECT_EQ(codeChallenge(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
        QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST(Pkce, VerifierIsLongUrlSafeAndDrawnFromTheRandomSource)
{
    ScriptedRandom first(0);
    ScriptedRandom second(1);
    const QString a = newCodeVerifier(first);
    const QString b = newCodeVerifier(second);

    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43,128}$")).match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_NE(newCodeVerifier(), newCodeVerifier());

    const PkcePair pair = newPkcePair();
    EXPECT_EQ(pair.challenge, codeChallenge(pair.verifier));
}

TEST(AuthorizeUrl, CarriesProviderEncodedRedirectChallengeAndMethod)
{
    // The base ends in a slash, yet the path must not get a second one before "authorize".
    const AuthApi api(QUrl(QStringLiteral("https://ref.example.test/auth/v1/")), QStringLiteral("key"));
    const QUrl url = api.authorizeUrl(QStringLiteral("kakao"),
        QUrl(QStringLiteral("https://web.example.test/auth/desktop/?from=app&x=a b")), QStringLiteral("ch_al-lenge"));

    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.host(), QStringLiteral("ref.example.test"));
    EXPECT_EQ(url.path(), QStringLiteral("/auth/v1/authorize"));
    // Read in encoded form, since decoding would hide the double step: the space becomes %20
    // inside the redirect, and its percent sign is encoded again, giving %2520.
    const QString query = url.query(QUrl::FullyEncoded);
    // The redirect target stays one value: its own "?", "&", ":" and "/" are encoded.
    EXPECT_TRUE(query.contains(
        QStringLiteral("redirect_to=https%3A%2F%2Fweb.example.test%2Fauth%2Fdesktop%2F%3Ffrom%3Dapp%26x%3Da%2520b")))
        << query.toStdString();
    const QUrlQuery items(url);
    EXPECT_EQ(items.queryItemValue(QStringLiteral("provider")), QStringLiteral("kakao"));
    EXPECT_EQ(items.queryItemValue(QStringLiteral("code_challenge")), QStringLiteral("ch_al-lenge"));
    EXPECT_EQ(items.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("s256"));
    // An unencoded "&" from the redirect would show up here as a fifth item, x.
    EXPECT_EQ(items.queryItems().size(), 4);
}

} // namespace
