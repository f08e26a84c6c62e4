/*
 * Builds the chat requests of ApiService and turns their replies into chat models. Both question
 * calls assemble a JSON body and end in openChatSse, which returns a ChatEventStream around a
 * sender; calling that sender with a cancel token is what sends the request. A refused stream
 * passes through revived before it is thrown, so the failure can carry the server's JSON. The
 * other calls await send or sendForMap and read the answer, with paging driven by cursors:
 * next_before and next_after in a reply, before and after in a request.
 */
#include "app/core/json_value.h"
#include "app/core/list_parse.h"
#include "app/models/chat/chat_keys.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_request.h"
#include "app/services/api/api_service.h"
#include "platform/time/clock.h"

#include <utility>

namespace tavoni {

namespace {

using Query = QList<std::pair<QString, QString>>;

// Shared by the lecture, full and trashed conversation lists; message history takes its limit from
// the caller instead.
constexpr int conversationPageLimit = 100;

const QString trueText = QStringLiteral("true");

// An absent text becomes an explicit JSON null, so the key stays in the body. chatUnifiedStream
// needs that for conversation_id, where chatStream leaves the key out.
JsonBody nullOr(const std::optional<QString> &text)
{
    return text ? JsonBody(*text) : JsonBody(QJsonValue(QJsonValue::Null));
}

// Picks just these two fields out of the scope's JSON form; another key added to that form is not
// sent until it is also listed here.
JsonBody scopeBody(const ChatScope &scope)
{
    const QJsonObject form = scope.toRequestJson();
    return JsonBody::object({ { QStringLiteral("kind"), JsonBody(form.value(QStringLiteral("kind"))) },
        { QStringLiteral("folder_id"), JsonBody(form.value(QStringLiteral("folder_id"))) } });
}

JsonBody historyBody(const QList<ChatHistoryLine> &history)
{
    // An empty history yields an empty array, which the server can tell apart from a question that
    // has no history key at all.
    QList<JsonBody> lines;
    for (const ChatHistoryLine &line : history)
        lines.append(JsonBody::object({ { QStringLiteral("role"), JsonBody(line.role) },
            { QStringLiteral("content"), JsonBody(line.content) } }));
    return JsonBody::array(lines);
}

/// A refused stream's body is still unread: a small JSON object in it becomes the failure's body, so that the
/// chat can read the server's code, details and message. Anything else leaves the failure as it was.
QCoro::Task<http::RequestFailure> revived(http::RequestFailure failure)
{
    const std::optional<http::BodyStream> stream = http::bodyStreamOf(failure.body());
    if (!stream)
        co_return failure;
    const std::optional<QVariantMap> body = co_await ApiClient::readSmallJsonBody(*stream);
    if (!body)
        co_return failure;
    // Copying the response keeps its other fields, such as the status, and replaces only the
    // unread stream with the parsed map.
    http::Response response = *failure.response();
    response.body = *body;
    http::RequestFailure rebuilt(failure.kind(), failure.message(), std::move(response));
    // The constructor takes no method or path, so both are carried over by hand; otherwise the
    // rebuilt failure would not name the request that was refused.
    rebuilt.setRequest(failure.method(), failure.path());
    co_return rebuilt;
}

QCoro::Task<http::BodyStream> sendStreamed(http::Client client, http::Request request)
{
    // C++ forbids co_await inside a catch handler, and reviving the failure has to await the body.
    // The handler therefore only stores a copy, and the work happens after the try block.
    std::optional<http::RequestFailure> refused;
    try {
        const http::Response response = co_await client.send(std::move(request));
        // A successful reply whose body is not a stream gives a default BodyStream instead of an
        // error.
        co_return http::bodyStreamOf(response.body).value_or(http::BodyStream());
    } catch (const http::RequestFailure &failure) {
        refused = failure;
    }
    // Reached only through the handler above, so `refused` is set here: success has already
    // returned, and an exception of another type leaves the function directly.
    http::RequestFailure failure = co_await revived(std::move(*refused));
    throw failure;
}

ChatConversationPage conversationPage(const QVariant &reply)
{
    // The rows are passed on as requiredList returned them, without parseItems, which is why the
    // two callers take no ledger.
    ChatConversationPage page;
    page.listed = api::requiredList(reply, QStringLiteral("conversations"));
    const QVariantMap map = reply.toMap();
    page.hasMore = jsonIsTrueAt(map, QStringLiteral("has_more"));
    page.nextBefore = jsonTextAt(map, QStringLiteral("next_before"));
    return page;
}

} // namespace

ChatEventStream ApiService::openChatSse(http::Request request, time::Micros receiveTimeout)
{
    // These settings belong to both chat streams; only the receive timeout differs, and each
    // caller passes its own. The byte cap comes from m_chatStreams.
    request.headers.set(QStringLiteral("Accept"), QStringLiteral("text/event-stream"));
    request.options.responseKind = http::ResponseKind::Stream;
    request.options.receiveTimeout = receiveTimeout;
    request.options.maxResponseBytes = m_chatStreams.maxBytes;
    // The client is captured by value, so the sender does not depend on this ApiService staying
    // alive.
    return ChatEventStream([client = m_client, request](async::CancelToken cancel) {
        // Each call works on its own copy with its own cancel token. The captured request stays
        // unchanged, so a later call starts from the same headers, options and body.
        http::Request sent = request;
        sent.cancelToken = std::move(cancel);
        return sendStreamed(client, std::move(sent));
    });
}

ChatEventStream ApiService::chatStream(LectureChatQuestion question)
{
    // Two keys are always present and the rest are added only when set. A question with just a
    // lecture and a message sends exactly lecture_id and message; new_chat is sent as true or left
    // out, never as false.
    JsonBody body = JsonBody::object(
        { { QStringLiteral("lecture_id"), question.lectureId }, { QStringLiteral("message"), question.message } });
    if (question.noteContent)
        body.insert(QStringLiteral("note_content"), *question.noteContent);
    if (question.history)
        body.insert(QStringLiteral("history"), historyBody(*question.history));
    if (question.conversationId)
        body.insert(QStringLiteral("conversation_id"), *question.conversationId);
    if (question.newChat)
        body.insert(QStringLiteral("new_chat"), true);
    if (question.clientMessageId)
        body.insert(QStringLiteral("client_message_id"), *question.clientMessageId);
    http::Request request = api::request("POST", { "chat", "stream" });
    api::setBody(request, body);
    return openChatSse(std::move(request), m_chatStreams.lectureReceiveTimeout);
}

ChatEventStream ApiService::chatUnifiedStream(UnifiedChatQuestion question)
{
    // Unlike the lecture stream, all five keys are always sent: a question without a conversation
    // has conversation_id null, and new_chat may be false.
    const JsonBody body = JsonBody::object({ { QStringLiteral("message"), question.message },
        { QStringLiteral("conversation_id"), nullOr(question.conversationId) },
        { QStringLiteral("new_chat"), question.newChat },
        { QStringLiteral("client_message_id"), question.clientMessageId },
        { QStringLiteral("scope"), scopeBody(question.scope) } });
    http::Request request = api::request("POST", { "chat", "unified", "stream" });
    api::setBody(request, body);
    return openChatSse(std::move(request), m_chatStreams.unifiedReceiveTimeout);
}

// `ledger` is a reference used after the await, so the caller must keep it alive until the task
// finishes. The other arguments are copies held by the coroutine.
QCoro::Task<ChatHistoryPage> ApiService::getConversationMessages(QString conversationId, int limit,
    std::optional<QString> after, ListParseLedger &ledger, std::optional<QString> dropScope)
{
    http::Request request = api::request("GET", { "chat", "conversations", conversationId, "messages" });
    Query query;
    // The first page has no cursor: limit 50 alone gives limit=50, and with after "m9" the query
    // holds after=m9 and then limit=50.
    if (after)
        query.append({ QStringLiteral("after"), *after });
    query.append({ QStringLiteral("limit"), QString::number(limit) });
    api::setQuery(request, query);
    const QVariantMap reply = co_await sendForMap(std::move(request), "chat/conversations/{id}/messages");

    ChatHistoryPage page;
    const QVariant rows = reply.value(QStringLiteral("messages"));
    // A reply whose messages field is absent or not a list gives an empty page, while has_more and
    // next_after are still read.
    if (rows.typeId() == QMetaType::QVariantList) {
        // One reading of the clock serves all rows, so messages of the same page are parsed
        // against the same moment.
        const time::Instant now = time::clock().now();
        const auto read = [now](const QVariant &row) { return ChatMessage::fromServerJson(row, now); };
        page.messages = parseItems(ledger, rows.toList(), read, ListParseSite::chatHistory, dropScope).items;
    }
    page.hasMore = jsonIsTrueAt(reply, QStringLiteral("has_more"));
    page.nextAfter = jsonTextAt(reply, QStringLiteral("next_after"));
    co_return page;
}

// The message id goes into the path and the conversation id into the query. fromReply decides
// whether the map yields a state or nothing.
QCoro::Task<std::optional<ChatQuestionState>> ApiService::getQuestionState(
    QString clientMessageId, QString conversationId)
{
    http::Request request = api::request("GET", { "chat", "questions", clientMessageId });
    api::setQuery(request, { { QStringLiteral("conversation_id"), conversationId } });
    const QVariantMap reply = co_await sendForMap(std::move(request), "chat/questions/{id}");
    co_return ChatQuestionState::fromReply(reply);
}

QCoro::Task<LectureChats> ApiService::getLectureConversations(QString lectureId, ListParseLedger &ledger)
{
    http::Request request = api::request("GET", { "lectures", lectureId, "chat", "conversations" });
    api::setQuery(request, { { QStringLiteral("limit"), QString::number(conversationPageLimit) } });
    const QVariant reply = co_await send(std::move(request));
    const QVariantList items = api::requiredList(reply, QStringLiteral("conversations"));
    const QVariantMap map = reply.toMap();

    LectureChats chats;
    chats.items
        = parseItems(ledger, items, &ChatConversation::fromServerJson, ListParseSite::lectureChats, lectureId).items;
    const QString latestKey = QStringLiteral("latest_conversation_id");
    // The presence of the key decides, not its value. If the server sends it as null, the first
    // item is not used in its place; only a reply without the key falls back to the first parsed
    // conversation, and an empty list then leaves latestId untouched.
    if (map.contains(latestKey))
        chats.latestId = jsonTextAt(map, latestKey);
    else if (!chats.items.isEmpty())
        chats.latestId = chats.items.first().id;
    co_return chats;
}

QCoro::Task<ChatConversationPage> ApiService::getAllConversations(std::optional<QString> before, bool onlyUnified)
{
    http::Request request = api::request("GET", { "chat", "conversations" });
    Query query;
    if (before)
        query.append({ QStringLiteral("before"), *before });
    query.append({ QStringLiteral("limit"), QString::number(conversationPageLimit) });
    query.append({ QStringLiteral("include_unified"), trueText });
    // Left out when not asked for, rather than sent as false; include_unified goes out either way.
    if (onlyUnified)
        query.append({ QStringLiteral("only_unified"), trueText });
    api::setQuery(request, query);
    const QVariant reply = co_await send(std::move(request));
    co_return conversationPage(reply);
}

QCoro::Task<ChatConversationPage> ApiService::getTrashedConversations(std::optional<QString> before)
{
    // Pages like getAllConversations, with the same cursor and limit, but has no only_unified
    // filter.
    http::Request request = api::request("GET", { "chat", "conversations", "trash" });
    Query query;
    if (before)
        query.append({ QStringLiteral("before"), *before });
    query.append({ QStringLiteral("limit"), QString::number(conversationPageLimit) });
    query.append({ QStringLiteral("include_unified"), trueText });
    api::setQuery(request, query);
    const QVariant reply = co_await send(std::move(request));
    co_return conversationPage(reply);
}

QCoro::Task<ChatConversation> ApiService::updateConversation(
    QString conversationId, std::optional<bool> pinned, std::optional<QString> title)
{
    // An absent argument leaves its key out, so it differs from false: pinned false without a
    // title sends only pinned as false.
    JsonBody body;
    if (title)
        body.insert(QStringLiteral("title"), *title);
    if (pinned)
        body.insert(QStringLiteral("pinned"), *pinned);
    http::Request request = api::request("PATCH", { "chat", "conversations", conversationId });
    api::setBody(request, body);
    const QVariantMap reply = co_await sendForMap(std::move(request), "chat/conversations/{id}");
    co_return ChatConversation::fromServerJson(reply);
}

QCoro::Task<void> ApiService::deleteConversation(QString conversationId)
{
    // The reply is dropped without a map check, here and in the purge and restore calls below, so
    // an empty body is no problem for this code; a failure still reaches the caller as an
    // exception from send.
    http::Request request = api::request("DELETE", { "chat", "conversations", conversationId });
    co_await send(std::move(request));
}

QCoro::Task<void> ApiService::purgeConversation(QString conversationId)
{
    http::Request request = api::request("DELETE", { "chat", "conversations", conversationId, "purge" });
    co_await send(std::move(request));
}

QCoro::Task<void> ApiService::restoreConversation(QString conversationId)
{
    http::Request request = api::request("POST", { "chat", "conversations", conversationId, "restore" });
    co_await send(std::move(request));
}

} // namespace tavoni
