/*
 * Turns whatever a chat backend call threw into one ChatServerError: first by the kind of
 * exception, then by HTTP status, then by the text under "error" in a map body. The exception_ptr
 * overloads only rethrow and hand over to the std::exception ones, so both forms agree. A separate
 * path recognises the one refusal of a final delete that has a text to show. Nothing is kept
 * between calls.
 */
#include "app/services/chat/chat_error.h"

#include "app/core/ai_consent_required.h"
#include "app/core/app_exception.h"
#include "app/core/backoff.h"
#include "app/core/json_value.h"
#include "app/core/request_error_mapping.h"
#include "platform/http/request_failure.h"

#include <QVariantMap>

namespace tavoni {

namespace {

std::optional<QVariantMap> mapBody(const http::RequestFailure &failure)
{
    const QVariant body = failure.body();
    // Checked before toMap(), which gives an empty map for an unrelated type and would make a body
    // of the wrong kind look like an empty object.
    if (body.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return body.toMap();
}

ChatServerError rejected(const http::RequestFailure &failure)
{
    return ChatErrRejected { serverMessageOf(failure), false };
}

ChatServerError byStatus(const http::RequestFailure &failure)
{
    const int status = failure.status();
    const std::optional<QVariantMap> body = mapBody(failure);
    const std::optional<QString> code = body ? jsonTextAt(*body, QStringLiteral("error")) : std::nullopt;
    const QVariant detailsValue = body ? body->value(QStringLiteral("details")) : QVariant();
    const QVariantMap details = detailsValue.typeId() == QMetaType::QVariantMap ? detailsValue.toMap() : QVariantMap();
    // False without a code, so a reply with no readable "error" falls to the default of its
    // status.
    const auto is = [&code](const char *name) { return code && *code == QLatin1String(name); };

    if (status == 404) {
        if (is("CHAT_NOT_FOUND"))
            return ChatErrConversationGone {};
        if (is("FOLDER_NOT_FOUND"))
            return ChatErrFolderGone {};
        return rejected(failure);
    }
    if (status == 409) {
        if (is("SCOPE_EMPTY"))
            return ChatErrScopeEmpty {};
        if (is("SCOPE_PREPARING"))
            return ChatErrScopePreparing {};
        // A question id that is not text counts as none: the sender then cannot match it and asks the server.
        if (is("CHAT_TURN_IN_PROGRESS"))
            return ChatErrTurnInProgress { jsonTextAt(details, QStringLiteral("question_id")) };
        if (is("CHAT_QUESTION_SUPERSEDED"))
            return ChatErrSuperseded {};
        // A 409 without a code does not say what it conflicts with, so it stays unknown; one with
        // an unlisted code is a refusal.
        if (!code)
            return ChatErrUnknown {};
        return rejected(failure);
    }
    if (status == 429)
        return ChatErrRateLimited { serverRetryAfterOf(failure) };
    if (status == 502 || status == 504)
        return ChatErrUnknown {};
    if (status == 503 && is("SERVER_BUSY"))
        return ChatErrRateLimited { serverRetryAfterOf(failure) };
    // 502, 504 and a busy 503 have returned by now. A 500 with a code is a refusal; a 500 without
    // one is unknown.
    if (status >= 500)
        return code ? rejected(failure) : ChatServerError(ChatErrUnknown {});
    if (status >= 400)
        return rejected(failure);
    return ChatErrUnknown {};
}

} // namespace

ChatServerError interpretChatError(const std::exception &failure)
{
    // Asked first, because a consent failure that is no RequestFailure would end as unknown below.
    if (isAiConsentRequired(failure))
        return ChatErrRejected { QString::fromUtf16(chatConsentRequiredMessage), true };
    const auto *request = dynamic_cast<const http::RequestFailure *>(&failure);
    if (!request || !request->hasResponse())
        return ChatErrUnknown {};
    return byStatus(*request);
}

ChatServerError interpretChatError(const std::exception_ptr &failure)
{
    // Rethrowing a null exception_ptr is undefined, so it has to be caught here.
    if (!failure)
        return ChatErrUnknown {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return interpretChatError(e);
    } catch (...) {
        return ChatErrUnknown {};
    }
}

std::optional<QString> chatPurgeInProgressMessage(const std::exception &failure)
{
    const auto *mapped = dynamic_cast<const AppException *>(&failure);
    const auto *request = mapped ? &mapped->cause() : dynamic_cast<const http::RequestFailure *>(&failure);
    if (!request || request->status() != 409)
        return std::nullopt;
    const std::optional<QVariantMap> body = mapBody(*request);
    // A missing "error" also differs from the text, so it ends here too.
    if (!body || jsonTextAt(*body, QStringLiteral("error")) != QStringLiteral("CHAT_GENERATION_IN_PROGRESS"))
        return std::nullopt;
    return serverMessageOf(*request).value_or(
        QStringLiteral("채팅 답변을 만드는 중이에요. 답변이 끝나면 영구 삭제해 주세요."));
}

std::optional<QString> chatPurgeInProgressMessage(const std::exception_ptr &failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return chatPurgeInProgressMessage(e);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace tavoni
