/*
 * Checks how a failed HTTP request becomes an authentication error. A table pairs request
 * failures, with or without an answer from the service, with the kind, status, code and message
 * expected from toAuthError. A separate test bounds the length of the message.
 */
#include "platform/auth/auth_api.h"

#include <gtest/gtest.h>

namespace {

using tavoni::auth::AuthError;
using tavoni::auth::toAuthError;
using tavoni::http::RequestFailure;
using tavoni::http::Response;
using FailureKind = RequestFailure::Kind;

// The failure's own text, such as "HTTP 502", is also the message expected when the body offers
// none.
RequestFailure answered(int status, const char *body)
{
    return RequestFailure(
        FailureKind::BadResponse, QStringLiteral("HTTP %1").arg(status), Response { status, QByteArray(body), {} });
}

struct Case
{
    const char *name;
    RequestFailure failure;
    AuthError::Kind kind;
    // 0 when no answer came back.
    int status;
    const char *code;
    const char *message;
};

TEST(AuthErrorClass, FailuresAreTemporaryOrRefusalsByTheirAnswer)
{
    // Transport failures, 5xx and 429 count as retryable; the 400 and 403 answers are refusals.
    // The code comes from `error_code`, not from the numeric `code`, and the older form supplies
    // `error` and `error_description` instead. For transport failures the expected message names
    // the failure kind, and the request's own text ("refused", "slow") does not appear.
    const Case cases[] = {
        { "no answer", RequestFailure(FailureKind::ConnectionError, QStringLiteral("refused")),
            AuthError::Kind::RetryableFetch, 0, "", "Network request failed (connectionError)" },
        { "time-out", RequestFailure(FailureKind::ReceiveTimeout, QStringLiteral("slow")),
            AuthError::Kind::RetryableFetch, 0, "", "Request timeout (receiveTimeout)" },
        { "5xx", answered(503, R"({"code":503,"error_code":"unexpected_failure","msg":"Service down"})"),
            AuthError::Kind::RetryableFetch, 503, "unexpected_failure", "Service down" },
        { "5xx without a body", answered(502, ""), AuthError::Kind::RetryableFetch, 502, "", "HTTP 502" },
        { "rate limit",
            answered(429, R"({"code":429,"error_code":"over_request_rate_limit","msg":"Request rate limit reached"})"),
            AuthError::Kind::RetryableFetch, 429, "over_request_rate_limit", "Request rate limit reached" },
        { "refused grant",
            answered(400,
                R"({"code":400,"error_code":"refresh_token_already_used","msg":"Invalid Refresh Token: Already Used"})"),
            AuthError::Kind::Api, 400, "refresh_token_already_used", "Invalid Refresh Token: Already Used" },
        { "older error form",
            answered(400, R"({"error":"invalid_grant","error_description":"Invalid login credentials"})"),
            AuthError::Kind::Api, 400, "invalid_grant", "Invalid login credentials" },
        { "refusal that is not JSON", answered(403, "<html>forbidden</html>"), AuthError::Kind::Api, 403, "",
            "HTTP 403" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AuthError error = toAuthError(c.failure);
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(error.code(), QString::fromUtf8(c.code));
        EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
    }
}

// The service's text is logged with the failure; a refusal that carries a whole page must not fill the log.
TEST(AuthErrorClass, TheServicesTextIsKeptToTwoKilobytes)
{
    // Well-formed JSON with a message of 10,000 characters, about five times the limit.
    const QByteArray body = R"({"error_code":"bad","msg":")" + QByteArray(10'000, 'm') + R"("})";
    const AuthError error = toAuthError(answered(400, body.constData()));
    // The limit is in UTF-8 bytes, not in QString's UTF-16 units, which differ for text outside
    // ASCII.
    EXPECT_LE(error.message().toUtf8().size(), 2048);
    EXPECT_TRUE(error.message().startsWith(QStringLiteral("mmm")));
    // The code can still be read, so the cut must apply to the message and not to the body before
    // parsing: a body cut short would no longer be valid JSON.
    EXPECT_EQ(error.code(), QStringLiteral("bad"));
}

} // namespace
