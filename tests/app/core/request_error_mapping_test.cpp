/*
 * Checks how failed HTTP requests become application exceptions with a sentence for the user and a
 * technical text for the logs. Failures without an answer become network exceptions, while error
 * statuses become server or auth exceptions depending on the status and sometimes on the body. Two
 * readers are tested beside the mapping: one takes the server's update stamp from a conflict, the
 * other the server's own message. Most tests build a failure from a status and a decoded body and
 * compare the result row by row.
 */
#include "app/core/request_error_mapping.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using tavoni::AppException;
using tavoni::AuthException;
using tavoni::conflictServerUpdatedAt;
using tavoni::NetworkException;
using tavoni::ServerException;
using tavoni::serverMessageOf;
using tavoni::toAppException;
using tavoni::http::RequestFailure;
using tavoni::http::Response;
using Kind = RequestFailure::Kind;

enum class Type { network, server, auth };

Type typeOf(const AppException &e)
{
    if (dynamic_cast<const NetworkException *>(&e))
        return Type::network;
    if (dynamic_cast<const AuthException *>(&e))
        return Type::auth;
    // An exception that is none of the three types fails the test here, although the function
    // still has to return something.
    EXPECT_NE(dynamic_cast<const ServerException *>(&e), nullptr);
    return Type::server;
}

// Bodies arrive decoded the way the client decodes them.
QVariant json(const char *text)
{
    // Text that is not a JSON document gives an invalid variant, which stands for an answer
    // without a readable body.
    return QJsonDocument::fromJson(text).toVariant();
}

// Leaving out the body gives an invalid variant, for tests where only the status matters.
RequestFailure givenErrorStatus(int status, QVariant body = {})
{
    return RequestFailure(Kind::BadResponse, QStringLiteral("status %1").arg(status), Response { status, body, {} });
}

TEST(ToAppException, FailuresWithoutAnAnswerAreNetworkFailuresWithTheirOwnSentence)
{
    // The technical text is the name of the kind, a colon and the failure's message, except for a
    // cancelled request, which gives only its name. The connection and send timeouts share one
    // user sentence, so only the technical text tells them apart.
    const struct
    {
        Kind kind;
        QString userMessage;
        QString technicalMessage;
    } cases[] = {
        { Kind::ConnectionTimeout, "네트워크 연결이 불안정해요", "connectionTimeout: no answer" },
        { Kind::SendTimeout, "네트워크 연결이 불안정해요", "sendTimeout: no answer" },
        { Kind::ReceiveTimeout, "서버 응답이 지연되고 있어요", "receiveTimeout: no answer" },
        { Kind::BadCertificate, "보안 연결에 실패했어요", "badCertificate: no answer" },
        { Kind::Cancelled, "요청이 취소됐어요", "cancelled" },
        { Kind::ConnectionError, "서버에 연결할 수 없어요", "connectionError: no answer" },
        { Kind::ResponseTooLarge, "서버 응답이 너무 커서 받지 못했어요", "responseTooLarge: no answer" },
        { Kind::Unknown, "네트워크 연결을 확인해주세요", "unknown: no answer" },
    };
    for (const auto &c : cases) {
        const RequestFailure failure(c.kind, QStringLiteral("no answer"));
        const auto mapped = toAppException(failure);
        EXPECT_EQ(typeOf(*mapped), Type::network) << c.technicalMessage.toStdString();
        EXPECT_EQ(mapped->userMessage(), c.userMessage);
        EXPECT_EQ(mapped->technicalMessage(), c.technicalMessage);
        // The original failure stays reachable through the exception, so callers can still branch
        // on the exact kind.
        EXPECT_EQ(mapped->cause().kind(), c.kind);
    }
}

TEST(ToAppException, ErrorStatusesMapByStatusAndOnlyFourLetTheServerSpeak)
{
    // Only 400, 409, 422 and 429 use words from the body: message if it is a text with content,
    // otherwise detail, otherwise the fixed sentence of that status. A message of 42 is no text,
    // so that row ends at the fixed sentence. Statuses such as 402 or 410 fall to the general
    // unknown sentence even when the body says more, and 500 and 503 share the one about a
    // temporary server problem.
    const struct
    {
        const char *name;
        int status;
        const char *body;
        Type type;
        QString userMessage;
    } cases[] = {
        { "400 with message", 400, R"({"message":"제목이 너무 길어요"})", Type::server, "제목이 너무 길어요" },
        { "400 with detail only", 400, R"({"detail":"폴더 이름이 비었어요"})", Type::server, "폴더 이름이 비었어요" },
        { "400 empty message falls to detail", 400, R"({"message":"","detail":"d"})", Type::server, "d" },
        { "400 non-text message", 400, R"({"message":42})", Type::server, "잘못된 요청이에요" },
        { "400 body not a map", 400, R"(["message"])", Type::server, "잘못된 요청이에요" },
        { "400 no body", 400, "", Type::server, "잘못된 요청이에요" },
        { "401 never the server's words", 401, R"({"message":"token expired"})", Type::auth, "로그인이 필요해요" },
        { "403", 403, R"({"message":"m"})", Type::server, "접근 권한이 없어요" },
        { "404 with a message keeps the fixed text", 404, R"({"message":"m"})", Type::server,
            "요청한 정보를 찾을 수 없어요" },
        { "409 with message", 409, R"({"message":"다른 기기에서 먼저 고쳤어요"})", Type::server,
            "다른 기기에서 먼저 고쳤어요" },
        { "409 empty message, no detail", 409, R"({"message":""})", Type::server, "이미 처리된 요청이에요" },
        { "422 with detail", 422, R"({"detail":"d"})", Type::server, "d" },
        { "422 plain", 422, "{}", Type::server, "입력값을 확인해 주세요" },
        { "429 with message", 429, R"({"message":"m"})", Type::server, "m" },
        { "429 plain", 429, "{}", Type::server, "요청이 너무 많아요. 잠시 후 다시 시도해 주세요" },
        { "402", 402, R"({"message":"m"})", Type::server, "알 수 없는 오류가 발생했어요" },
        { "410", 410, R"({"error":"ACCOUNT_GONE"})", Type::server, "알 수 없는 오류가 발생했어요" },
        { "426", 426, R"({"error":"APP_UPDATE_REQUIRED"})", Type::server, "알 수 없는 오류가 발생했어요" },
        { "499", 499, "{}", Type::server, "알 수 없는 오류가 발생했어요" },
        { "500", 500, R"({"message":"m"})", Type::server, "서버에 일시적인 문제가 발생했어요" },
        { "503", 503, "{}", Type::server, "서버에 일시적인 문제가 발생했어요" },
    };
    for (const auto &c : cases) {
        const auto mapped = toAppException(givenErrorStatus(c.status, json(c.body)));
        EXPECT_EQ(typeOf(*mapped), c.type) << c.name;
        EXPECT_EQ(mapped->userMessage(), c.userMessage) << c.name;
    }
}

TEST(ToAppException, AnErrorStatusWithoutAResponseIsAnUnknownServerError)
{
    // The kind says that an answer came, but none is attached. The result stays a server
    // exception, with status 0 and a null body in the technical text.
    const auto mapped = toAppException(RequestFailure(Kind::BadResponse, QStringLiteral("lost")));
    EXPECT_EQ(typeOf(*mapped), Type::server);
    EXPECT_EQ(mapped->userMessage(), QStringLiteral("알 수 없는 오류가 발생했어요"));
    EXPECT_EQ(mapped->technicalMessage(), QStringLiteral("HTTP 0: null"));
}

TEST(ToAppException, KeepsStatusBodyAndCauseAndRaisesAsItsOwnKind)
{
    const auto mapped = toAppException(givenErrorStatus(409, json(R"({"error":"CONFLICT"})")));
    EXPECT_EQ(mapped->technicalMessage(), QStringLiteral(R"(HTTP 409: {"error":"CONFLICT"})"));
    EXPECT_EQ(mapped->cause().status(), 409);
    // The standard what text carries the user's sentence, not the technical one.
    EXPECT_STREQ(mapped->what(), "이미 처리된 요청이에요");
    // raise throws the object as its real type, so handlers for ServerException or AuthException
    // match even though the caller holds it as the base class. Throwing the dereferenced base
    // would slice it.
    EXPECT_THROW(mapped->raise(), ServerException);
    EXPECT_THROW(toAppException(givenErrorStatus(401))->raise(), AuthException);
}

// A server that answers a whole page (or a proxy's HTML) must not carry it into logs: 2 KB of it, cut between
// characters, whatever the body's shape.
TEST(ToAppException, AnErrorBodyReachesTheTechnicalTextCutToTwoKilobytes)
{
    // This character takes three bytes in UTF-8, so the page is over 15000 bytes long, and a cut
    // at a fixed byte count could fall inside a character.
    const QString page = QStringLiteral("<html>") + QString(5000, QChar(u'강')) + QStringLiteral("</html>");
    // A text, a map and a list, since each takes its own way into the technical text and the limit
    // must hold for all of them.
    const QVariant bodies[] = { page, QVariantMap { { "message", page } }, QVariantList { page } };
    for (const QVariant &body : bodies) {
        const QString technical = toAppException(givenErrorStatus(502, body))->technicalMessage();
        const QByteArray utf8 = technical.toUtf8();
        EXPECT_TRUE(technical.startsWith(QStringLiteral("HTTP 502: "))) << utf8.left(40).constData();
        // The ellipsis counts toward the 2048 bytes. The check below it makes sure the body is
        // shortened and not simply left out.
        EXPECT_LE(utf8.size(), QByteArray("HTTP 502: ").size() + 2048);
        EXPECT_GT(utf8.size(), 2000);
        EXPECT_TRUE(technical.endsWith(QStringLiteral("…")));
        // A character cut in half would show up as the replacement character.
        EXPECT_FALSE(technical.contains(QChar::ReplacementCharacter));
    }
    // A short text body comes through whole, with no ellipsis and without the quotes that JSON
    // would put around it.
    const QString small = toAppException(givenErrorStatus(502, QStringLiteral("bad gateway")))->technicalMessage();
    EXPECT_EQ(small, QStringLiteral("HTTP 502: bad gateway"));
}

TEST(ConflictServerUpdatedAt, OnlyAParsable409StampComesBackAsTheServerWroteIt)
{
    // The stamp must be a text that parses as a date, lie inside the details map and come with
    // status 409; if one condition fails, the result is nullopt. It is returned as the original
    // text, because a round trip through QDateTime would cut .123456 to milliseconds.
    const struct
    {
        const char *name;
        int status;
        const char *body;
        std::optional<QString> stamp;
    } cases[] = {
        { "409 with a stamp", 409, R"({"details":{"server_updated_at":"2024-05-01T10:00:00.123456+09:00"}})",
            QStringLiteral("2024-05-01T10:00:00.123456+09:00") },
        { "stamp does not parse", 409, R"({"details":{"server_updated_at":"yesterday"}})", std::nullopt },
        { "stamp not a text", 409, R"({"details":{"server_updated_at":1714550400}})", std::nullopt },
        { "details not a map", 409, R"({"details":"2024-05-01T10:00:00Z"})", std::nullopt },
        { "stamp at the top level", 409, R"({"server_updated_at":"2024-05-01T10:00:00Z"})", std::nullopt },
        { "not a conflict", 400, R"({"details":{"server_updated_at":"2024-05-01T10:00:00Z"}})", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(conflictServerUpdatedAt(givenErrorStatus(c.status, json(c.body))), c.stamp) << c.name;
    // A connection failure has no response at all, so there is no body to look into.
    EXPECT_EQ(conflictServerUpdatedAt(RequestFailure(Kind::ConnectionError, {})), std::nullopt);
}

TEST(ServerMessageOf, ReadsTheMessageOfARequestFailureDirectlyOrThroughItsApplicationFailure)
{
    // The message is returned for a 404 too, where the mapped exception shows a fixed sentence
    // instead.
    const RequestFailure withMessage = givenErrorStatus(404, json(R"({"message":"강의가 없어요","detail":"x"})"));
    const RequestFailure detailOnly = givenErrorStatus(400, json(R"({"detail":"x"})"));
    const RequestFailure emptyMessage = givenErrorStatus(400, json(R"({"message":""})"));

    EXPECT_EQ(serverMessageOf(withMessage), QStringLiteral("강의가 없어요"));
    EXPECT_EQ(serverMessageOf(*toAppException(withMessage)), QStringLiteral("강의가 없어요"));
    EXPECT_EQ(serverMessageOf(std::make_exception_ptr(withMessage)), QStringLiteral("강의가 없어요"));
    // Unlike the mapping, this reader does not fall back to detail, so callers get the message
    // field or nothing.
    EXPECT_EQ(serverMessageOf(detailOnly), std::nullopt);
    EXPECT_EQ(serverMessageOf(emptyMessage), std::nullopt);
    // Exceptions of other kinds, a thrown int and a null exception pointer all give nullopt, so a
    // caller may pass on whatever it caught.
    EXPECT_EQ(serverMessageOf(std::runtime_error("message")), std::nullopt);
    EXPECT_EQ(serverMessageOf(std::make_exception_ptr(42)), std::nullopt);
    EXPECT_EQ(serverMessageOf(std::exception_ptr()), std::nullopt);
}

} // namespace
