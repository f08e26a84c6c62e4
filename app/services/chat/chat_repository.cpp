/*
 * Passes chat calls to the endpoint layer and adds what a single request can't give: lists
 * gathered over several pages, repeats dropped, and a 404 read as success where the conversation
 * was to go anyway. The list methods share collectPages, which gathers raw items page by page;
 * these are turned into conversations once paging has ended. Nothing is kept between calls, so a
 * caller that wants the next stretch of a list must hand back the cursor it was given.
 */
#include "app/services/chat/chat_repository.h"

#include "app/core/list_parse_site.h"
#include "app/services/api/api_service.h"
#include "platform/http/request_failure.h"

#include <QSet>

namespace tavoni {

namespace {

constexpr int pageCap = 30;
constexpr int pageSize = 100;

// Rethrows the stored failure to learn its type, so the pointer must not be null. A failure that
// is not an http::RequestFailure, such as one with no status at all, counts as not a 404.
bool isNotFound(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const http::RequestFailure &request) {
        return request.status() == 404;
    } catch (...) {
        return false;
    }
}

} // namespace

ChatRepository::ChatRepository(ApiService &api, ListParseLedger &ledger)
    : m_api(api)
    , m_ledger(ledger)
{
}

ChatEventStream ChatRepository::openStream(LectureChatQuestion question)
{
    return m_api.chatStream(std::move(question));
}

ChatEventStream ChatRepository::openUnifiedStream(UnifiedChatQuestion question)
{
    return m_api.chatUnifiedStream(std::move(question));
}

QCoro::Task<LectureChats> ChatRepository::fetchLectureChats(QString lectureId)
{
    co_return co_await m_api.getLectureConversations(std::move(lectureId), m_ledger);
}

QCoro::Task<QList<ChatConversation>> ChatRepository::fetchLectureConversations(QString lectureId)
{
    const LectureChats chats = co_await fetchLectureChats(std::move(lectureId));
    co_return chats.items;
}

QCoro::Task<ChatRepository::Collected> ChatRepository::collectPages(
    bool trash, bool onlyUnified, std::optional<QString> first, std::optional<int> untilCount)
{
    // The target is rounded up to whole pages plus one spare, with 30 as the floor. For 250
    // conversations that is (250 + 99) / 100 + 1 = 4, so 30 holds; for 5000 it is 50 + 1 = 51.
    const int limit = untilCount ? std::max(pageCap, (*untilCount + pageSize - 1) / pageSize + 1) : pageCap;
    Collected collected;
    std::optional<QString> cursor = std::move(first);
    QSet<QString> seen;
    int counted = 0;
    for (int fetched = 1;; ++fetched) {
        // One await per statement, each on a named task: g++ 12 may destroy a temporary task while it is suspended.
        ChatConversationPage page;
        if (trash) {
            QCoro::Task<ChatConversationPage> next = m_api.getTrashedConversations(cursor);
            page = co_await next;
        } else {
            QCoro::Task<ChatConversationPage> next = m_api.getAllConversations(cursor, onlyUnified);
            page = co_await next;
        }
        for (const QVariant &item : std::as_const(page.listed)) {
            const std::optional<QString> id = ChatConversationPage::listedIdOf(item);
            // With a target, an item whose id was already seen adds nothing to the count, while an
            // item without a readable id counts each time it is listed.
            if (!untilCount || !id || !seen.contains(*id))
                ++counted;
            if (id)
                seen.insert(*id);
        }
        // The cursor moves on before the stop test, so a stop at the target or at the limit still
        // leaves the start of the next page in it. Pages are taken whole, so the result can
        // overshoot the target.
        cursor = page.nextCursor();
        collected.raw += page.listed;
        if ((untilCount && counted >= *untilCount) || !cursor || fetched >= limit)
            break;
    }
    collected.nextBefore = cursor;
    co_return collected;
}

QCoro::Task<ChatConversationBatch> ChatRepository::fetchAllConversations(
    int atLeast, std::optional<QString> before, bool onlyUnified)
{
    const int wanted = atLeast < 1 ? pageSize : atLeast;
    QCoro::Task<Collected> collecting = collectPages(false, onlyUnified, std::move(before), wanted);
    const Collected collected = co_await collecting;
    ChatConversationBatch batch;
    QSet<QString> kept;
    const ListParseSite site = onlyUnified ? ListParseSite::unifiedChats : ListParseSite::allChats;
    // collectPages counts repeats but still hands them over in the raw items, so they are dropped
    // here by id, and the first one listed wins.
    for (const ChatConversation &conversation : readConversations(m_ledger, collected.raw, site)) {
        if (kept.contains(conversation.id))
            continue;
        kept.insert(conversation.id);
        batch.items.append(conversation);
    }
    batch.nextBefore = collected.nextBefore;
    batch.hasMore = batch.nextBefore.has_value();
    co_return batch;
}

QCoro::Task<QList<ChatConversation>> ChatRepository::fetchUnifiedConversations()
{
    // The 0 asks for the default of 100 distinct conversations; the batch's cursor is dropped, so
    // callers get this first stretch alone.
    const ChatConversationBatch batch = co_await fetchAllConversations(0, std::nullopt, true);
    co_return batch.items;
}

QCoro::Task<QList<ChatConversation>> ChatRepository::fetchTrashedConversations()
{
    QCoro::Task<Collected> collecting = collectPages(true, false, std::nullopt, std::nullopt);
    const Collected collected = co_await collecting;
    co_return readConversations(m_ledger, collected.raw, ListParseSite::trashedChats);
}

QCoro::Task<ChatHistoryPage> ChatRepository::fetchConversationPage(
    QString conversationId, std::optional<QString> after, int limit, std::optional<QString> dropScope)
{
    co_return co_await m_api.getConversationMessages(
        std::move(conversationId), limit, std::move(after), m_ledger, std::move(dropScope));
}

QCoro::Task<std::optional<ChatQuestionState>> ChatRepository::fetchQuestionState(
    QString clientMessageId, QString conversationId)
{
    co_return co_await m_api.getQuestionState(std::move(clientMessageId), std::move(conversationId));
}

QCoro::Task<void> ChatRepository::trashConversation(QString conversationId)
{
    try {
        co_await m_api.deleteConversation(std::move(conversationId));
    } catch (const http::RequestFailure &failure) {
        if (failure.status() != 404)
            throw;
    }
}

QCoro::Task<ChatConversation> ChatRepository::updateConversation(
    QString conversationId, std::optional<bool> pinned, std::optional<QString> title)
{
    co_return co_await m_api.updateConversation(std::move(conversationId), pinned, std::move(title));
}

QCoro::Task<void> ChatRepository::purgeConversation(QString conversationId)
{
    // The failure is carried out of the handler because a coroutine can't co_await inside a catch
    // block, and the probe below has to be awaited.
    std::exception_ptr purgeFailure;
    try {
        co_await m_api.purgeConversation(conversationId);
        co_return;
    } catch (...) {
        purgeFailure = std::current_exception();
    }
    if (!isNotFound(purgeFailure))
        std::rethrow_exception(purgeFailure);

    std::exception_ptr probeFailure;
    try {
        // One message is enough here: what counts is whether the read succeeds, not what it
        // returns.
        co_await m_api.getConversationMessages(conversationId, 1, std::nullopt, m_ledger);
    } catch (...) {
        probeFailure = std::current_exception();
    }
    if (!probeFailure)
        std::rethrow_exception(purgeFailure); // still there: the purge's own refusal stands
    // A probe that failed in another way, for example with a 500, proves nothing about the
    // conversation, so that failure is reported. Two 404s fall through to a normal end.
    if (!isNotFound(probeFailure))
        std::rethrow_exception(probeFailure);
}

} // namespace tavoni
