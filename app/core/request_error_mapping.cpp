/*
 * Turns a failed request into an application exception that carries a Korean sentence for the
 * user, a technical text and the failure itself. The choice goes by failure kind first; only a bad
 * response goes on to a second choice by status code. The functions that return an optional text
 * read single fields of the response body, and they reach it through one shared check, so a body
 * that is not a JSON object yields none instead of an error.
 */
#include "app/core/request_error_mapping.h"

#include "app/core/json_value.h"
#include "platform/time/iso8601.h"

#include <QVariantMap>

namespace tavoni {

namespace {

using Kind = http::RequestFailure::Kind;

// The type is tested first because toString would also turn a number or a boolean into text, which
// is no message to show.
std::optional<QString> nonEmptyString(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

std::optional<QVariantMap> mapBody(const http::RequestFailure &failure)
{
    const QVariant body = failure.body();
    if (body.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return body.toMap();
}

std::optional<QString> extractServerMessage(const http::RequestFailure &failure)
{
    const auto body = mapBody(failure);
    if (!body)
        return std::nullopt;
    if (auto message = nonEmptyString(body->value(QStringLiteral("message"))))
        return message;
    // Reached when "message" is missing, empty or not a text.
    return nonEmptyString(body->value(QStringLiteral("detail")));
}

std::unique_ptr<AppException> mapBadResponse(const http::RequestFailure &failure)
{
    const int status = failure.status();
    const QString technical
        = QStringLiteral("HTTP %1: %2").arg(status).arg(http::errorBodyExcerpt(jsonText(failure.body())));
    // For statuses whose body may speak to the user: a 409 with "message" set to "X" shows X, and
    // one without a usable text shows the fallback.
    const auto server = [&](QString fallback) {
        return std::make_unique<ServerException>(
            extractServerMessage(failure).value_or(std::move(fallback)), technical, failure);
    };
    const auto fixed = [&](const char *sentence) {
        return std::make_unique<ServerException>(QString::fromUtf8(sentence), technical, failure);
    };

    switch (status) {
    case 400:
        return server(QStringLiteral("잘못된 요청이에요"));
    case 401:
        return std::make_unique<AuthException>(QStringLiteral("로그인이 필요해요"), technical, failure);
    case 403:
        return fixed("접근 권한이 없어요");
    case 404:
        return fixed("요청한 정보를 찾을 수 없어요");
    case 409:
        return server(QStringLiteral("이미 처리된 요청이에요"));
    case 422:
        return server(QStringLiteral("입력값을 확인해 주세요"));
    case 429:
        return server(QStringLiteral("요청이 너무 많아요. 잠시 후 다시 시도해 주세요"));
    default:
        // A 503 gets the server sentence; an unlisted status below 500, such as 418, gets the
        // unknown-error one.
        return fixed(status >= 500 ? "서버에 일시적인 문제가 발생했어요" : "알 수 없는 오류가 발생했어요");
    }
}

std::unique_ptr<AppException> network(const http::RequestFailure &failure, const char *sentence)
{
    QString technical = http::kindName(failure.kind());
    // A cancelled request is described by its kind alone, even if it carries a message.
    if (failure.kind() != Kind::Cancelled && !failure.message().isEmpty())
        technical += QStringLiteral(": ") + failure.message();
    return std::make_unique<NetworkException>(QString::fromUtf8(sentence), technical, failure);
}

const http::RequestFailure *requestFailureOf(const std::exception &failure)
{
    if (const auto *request = dynamic_cast<const http::RequestFailure *>(&failure))
        return request;
    // An application exception holds the request failure it was made from, so the server's answer
    // can still be reached through it.
    if (const auto *app = dynamic_cast<const AppException *>(&failure))
        return &app->cause();
    return nullptr;
}

} // namespace

std::unique_ptr<AppException> toAppException(const http::RequestFailure &failure)
{
    switch (failure.kind()) {
    case Kind::ConnectionTimeout:
    case Kind::SendTimeout:
        return network(failure, "네트워크 연결이 불안정해요");
    case Kind::ReceiveTimeout:
        return network(failure, "서버 응답이 지연되고 있어요");
    case Kind::BadCertificate:
        return network(failure, "보안 연결에 실패했어요");
    case Kind::BadResponse:
        return mapBadResponse(failure);
    case Kind::Cancelled:
        return network(failure, "요청이 취소됐어요");
    case Kind::ConnectionError:
        return network(failure, "서버에 연결할 수 없어요");
    case Kind::ResponseTooLarge:
        return network(failure, "서버 응답이 너무 커서 받지 못했어요");
    // Leaves the switch for the general sentence below, which also serves a kind value that no
    // case lists.
    case Kind::Unknown:
        break;
    }
    return network(failure, "네트워크 연결을 확인해주세요");
}

std::optional<QString> conflictServerUpdatedAt(const http::RequestFailure &failure)
{
    const auto body = mapBody(failure);
    // The same fields under a status other than 409 are ignored.
    if (failure.status() != 409 || !body)
        return std::nullopt;
    const QVariant details = body->value(QStringLiteral("details"));
    if (details.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant stamp = details.toMap().value(QStringLiteral("server_updated_at"));
    // The parse serves only as a test and its result is dropped; the text itself is returned.
    if (stamp.typeId() != QMetaType::QString || !time::parseIso(stamp.toString()))
        return std::nullopt;
    return stamp.toString();
}

std::optional<QString> serverMessageOf(const std::exception &failure)
{
    const http::RequestFailure *request = requestFailureOf(failure);
    if (!request)
        return std::nullopt;
    const auto body = mapBody(*request);
    if (!body)
        return std::nullopt;
    // Unlike extractServerMessage, this does not fall back to "detail": a 400 that holds only
    // "detail" gives none here, although toAppException shows that text.
    return nonEmptyString(body->value(QStringLiteral("message")));
}

std::optional<QString> serverMessageOf(const std::exception_ptr &failure)
{
    if (!failure)
        return std::nullopt;
    // Rethrowing is how the object behind an exception_ptr is reached; one not derived from
    // std::exception ends in the last catch.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return serverMessageOf(e);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace tavoni
