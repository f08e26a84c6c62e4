/*
 * Checks that one specific server refusal is told apart from other failures. Each row wraps a
 * failure in an exception pointer, as a caller would hold it, and compares the answer.
 */
#include "app/core/ai_consent_required.h"
#include "platform/http/request_failure.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <stdexcept>

namespace tavoni {
namespace {

using http::RequestFailure;

std::exception_ptr answered(int status, const char *body)
{
    // The body goes through the JSON decoder, so a row's text decides whether the response data is
    // a map or a list.
    return std::make_exception_ptr(RequestFailure(RequestFailure::Kind::BadResponse, QString(),
        http::Response { status, QJsonDocument::fromJson(body).toVariant(), {} }));
}

TEST(IsAiConsentRequired, RecognisesOnlyTheConsentRefusal)
{
    // The refused rows each break one condition: the status, the code, the body's shape, the
    // presence of a response, the exception type, or having an exception at all.
    const struct
    {
        const char *name;
        std::exception_ptr failure;
        bool required;
    } cases[] = {
        { "403 with the consent code", answered(403, R"({"error":"AI_CONSENT_REQUIRED"})"), true },
        { "the consent code with 400", answered(400, R"({"error":"AI_CONSENT_REQUIRED"})"), false },
        { "403 with another code", answered(403, R"({"error":"FORBIDDEN"})"), false },
        { "403 whose body is a list", answered(403, R"(["AI_CONSENT_REQUIRED"])"), false },
        { "no response", std::make_exception_ptr(RequestFailure(RequestFailure::Kind::ConnectionError, "down")),
            false },
        { "not a request failure", std::make_exception_ptr(std::runtime_error("AI_CONSENT_REQUIRED")), false },
        { "no failure", nullptr, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isAiConsentRequired(c.failure), c.required) << c.name;
}

} // namespace
} // namespace tavoni
