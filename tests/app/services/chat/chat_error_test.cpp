/*
 * Pins down how a failed chat request becomes a ChatServerError and when a refused purge has a
 * text for the user. Both tests are tables: a response is built from a status, a JSON body and
 * headers, wrapped as an exception pointer and passed to the function, whose result is compared
 * with the expected case.
 */
#include "app/core/request_error_mapping.h"
#include "app/services/chat/chat_error.h"
#include "platform/http/request_failure.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <chrono>
#include <stdexcept>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using http::RequestFailure;

// The body is parsed here, so the code under test receives a QVariant tree and not JSON text.
RequestFailure answered(int status, const char *body = "", http::Headers headers = {})
{
    return RequestFailure(RequestFailure::Kind::BadResponse, QStringLiteral("refused"),
        http::Response { status, QJsonDocument::fromJson(body).toVariant(), std::move(headers) });
}

// Throws the mapped exception and catches it again, which keeps its concrete type. Copying it
// through a base reference would cut it down to the base.
std::exception_ptr mappedFrom(const RequestFailure &failure)
{
    try {
        toAppException(failure)->raise();
    } catch (...) {
        return std::current_exception();
    }
}

const char *nameOf(const ChatServerError &error)
{
    // Indexed by the variant's alternative, so the names must stay in the order in which
    // ChatServerError lists its types.
    static const char *const names[] = { "FolderGone", "ScopePreparing", "ScopeEmpty", "Superseded", "TurnInProgress",
        "Rejected", "RateLimited", "ConversationGone", "Unknown" };
    return names[error.index()];
}

// The status picks the group and the error code the case within it. The same lack of a code has
// different results: a 409 or 500 without one is unknown, while a 422 or 404 is a rejection that
// keeps the server's message if there is one. A 502 or 504 stays unknown even with a code.
TEST(InterpretChatError, statusAndCodeDecideTheCase)
{
    const QString said = QStringLiteral("서버의 말");
    // Wait hints are kept between 5 seconds and a day: a header of 2 gives 5s, a body value of
    // 100000 gives 86400s, and 30 passes unchanged. A 503 counts as rate limited for SERVER_BUSY
    // but as a rejection for another code. Fields of the wrong type are treated as absent, so a
    // numeric error code or question id does not break the mapping.
    const struct
    {
        const char *name;
        RequestFailure failure;
        // A rejection holds the text to show and a flag that is true for missing consent alone.
        // That case uses a fixed text and ignores the server's message.
        ChatServerError expected;
    } cases[] = {
        { "consent, whatever the message", answered(403, R"({"error":"AI_CONSENT_REQUIRED","message":"x"})"),
            ChatErrRejected { QStringLiteral("AI 처리 동의가 필요해요"), true } },
        { "403 with another code", answered(403, R"({"error":"FORBIDDEN","message":"서버의 말"})"),
            ChatErrRejected { said, false } },
        { "404 without a body", answered(404), ChatErrRejected { std::nullopt, false } },
        { "404 gone conversation", answered(404, R"({"error":"CHAT_NOT_FOUND"})"), ChatErrConversationGone {} },
        { "404 gone folder", answered(404, R"({"error":"FOLDER_NOT_FOUND"})"), ChatErrFolderGone {} },
        { "404 a code that is no text", answered(404, R"({"error":7,"message":"서버의 말"})"),
            ChatErrRejected { said, false } },
        { "409 scope empty", answered(409, R"({"error":"SCOPE_EMPTY"})"), ChatErrScopeEmpty {} },
        { "409 scope preparing", answered(409, R"({"error":"SCOPE_PREPARING"})"), ChatErrScopePreparing {} },
        { "409 turn without details", answered(409, R"({"error":"CHAT_TURN_IN_PROGRESS"})"), ChatErrTurnInProgress {} },
        { "409 turn naming its question",
            answered(409, R"({"error":"CHAT_TURN_IN_PROGRESS","details":{"question_id":"msg_4"}})"),
            ChatErrTurnInProgress { QStringLiteral("msg_4") } },
        { "409 turn naming a number", answered(409, R"({"error":"CHAT_TURN_IN_PROGRESS","details":{"question_id":4}})"),
            ChatErrTurnInProgress {} },
        { "409 details that are no object", answered(409, R"({"error":"CHAT_TURN_IN_PROGRESS","details":[1]})"),
            ChatErrTurnInProgress {} },
        { "409 superseded", answered(409, R"({"error":"CHAT_QUESTION_SUPERSEDED"})"), ChatErrSuperseded {} },
        { "409 without a code", answered(409, R"({"message":"서버의 말"})"), ChatErrUnknown {} },
        { "409 another code", answered(409, R"({"error":"OTHER","message":"서버의 말"})"),
            ChatErrRejected { said, false } },
        { "429 without a hint", answered(429), ChatErrRateLimited {} },
        { "429 with a short header", answered(429, "", { { "Retry-After", "2" } }), ChatErrRateLimited { 5s } },
        { "429 with a huge body hint", answered(429, R"({"retry_after_seconds":100000})"),
            ChatErrRateLimited { 86400s } },
        { "502 with a code", answered(502, R"({"error":"BAD_GATEWAY"})"), ChatErrUnknown {} },
        { "504 with a code", answered(504, R"({"error":"TIMEOUT"})"), ChatErrUnknown {} },
        { "500 with a code", answered(500, R"({"error":"BOOM","message":"서버의 말"})"),
            ChatErrRejected { said, false } },
        { "500 without a code", answered(500), ChatErrUnknown {} },
        { "503 busy", answered(503, R"({"error":"SERVER_BUSY","retry_after_seconds":30})"),
            ChatErrRateLimited { 30s } },
        { "503 another code", answered(503, R"({"error":"MAINTENANCE"})"), ChatErrRejected {} },
        { "422", answered(422, R"({"message":"서버의 말"})"), ChatErrRejected { said, false } },
        { "a 3xx", answered(304), ChatErrUnknown {} },
        { "no response", RequestFailure(RequestFailure::Kind::ReceiveTimeout, QStringLiteral("silent")),
            ChatErrUnknown {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ChatServerError got = interpretChatError(std::make_exception_ptr(c.failure));
        EXPECT_EQ(got, c.expected) << "got " << nameOf(got);
    }
    // Exceptions that carry no response, and a null pointer, must end as unknown instead of
    // throwing.
    EXPECT_EQ(
        interpretChatError(std::make_exception_ptr(std::runtime_error("cut"))), ChatServerError(ChatErrUnknown {}));
    EXPECT_EQ(interpretChatError(std::exception_ptr()), ChatServerError(ChatErrUnknown {}));
}

// A text needs both the 409 status and the matching code: the same code under 404 gives nothing,
// and so does a 409 with another code. An empty result means the failure is not this refusal.
TEST(ChatPurgeInProgressMessage, onlyTheRefusalWhileAnAnswerIsWrittenHasAText)
{
    // The text used when the server sends none; a message from the server takes its place.
    const QString fixed = QStringLiteral("채팅 답변을 만드는 중이에요. 답변이 끝나면 영구 삭제해 주세요.");
    const RequestFailure writing = answered(409, R"({"error":"CHAT_GENERATION_IN_PROGRESS"})");
    const RequestFailure withMessage = answered(409, R"({"error":"CHAT_GENERATION_IN_PROGRESS","message":"잠깐만요"})");
    const struct
    {
        const char *name;
        // Held as an exception pointer because the rows mix types: raw request failures, one
        // already mapped by the application, which must still be recognized, and an unrelated
        // error.
        std::exception_ptr failure;
        std::optional<QString> expected;
    } cases[] = {
        { "without a message", std::make_exception_ptr(writing), fixed },
        { "with the server's message", std::make_exception_ptr(withMessage), QStringLiteral("잠깐만요") },
        { "mapped by the application", mappedFrom(writing), fixed },
        { "another 409", std::make_exception_ptr(answered(409, R"({"error":"OTHER"})")), std::nullopt },
        { "404", std::make_exception_ptr(answered(404, R"({"error":"CHAT_GENERATION_IN_PROGRESS"})")), std::nullopt },
        { "no request failure", std::make_exception_ptr(std::runtime_error("x")), std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(chatPurgeInProgressMessage(c.failure), c.expected) << c.name;
}

} // namespace
} // namespace tavoni
