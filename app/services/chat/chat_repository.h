#pragma once

#include "app/services/api/chat_answers.h"
#include "app/services/api/chat_event_stream.h"
#include "app/services/api/chat_stream_questions.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

class ApiService;
class ListParseLedger;

/// A stretch of the list of every conversation.
struct ChatConversationBatch
{
    bool hasMore = false;
    QList<ChatConversation> items;
    /// Where the next stretch starts; none when the server has no more or the page cap was reached.
    std::optional<QString> nextBefore;
};

/// The chat's door to the backend for everything but reading an answer: conversation lists with paging, history
/// pages, the state of one question and the trash. No state of its own: every call goes through the endpoint layer.
/// Request failures reach the caller, except where a 404 already means the wanted end.
class ChatRepository
{
public:
    /// Both must outlive the repository; `ledger` counts unreadable list items.
    ChatRepository(ApiService &api, ListParseLedger &ledger);

    ChatEventStream openStream(LectureChatQuestion question);
    ChatEventStream openUnifiedStream(UnifiedChatQuestion question);

    QCoro::Task<LectureChats> fetchLectureChats(QString lectureId);
    QCoro::Task<QList<ChatConversation>> fetchLectureConversations(QString lectureId);
    /// Pages from `before` until `atLeast` distinct conversations (100 when below 1) are in, the server has no more,
    /// or the page cap is reached; a conversation listed twice is kept once, where it came first.
    QCoro::Task<ChatConversationBatch> fetchAllConversations(
        int atLeast = 0, std::optional<QString> before = std::nullopt, bool onlyUnified = false);
    QCoro::Task<QList<ChatConversation>> fetchUnifiedConversations();
    /// Up to 30 pages of the trash, in the server's order, repeats kept.
    QCoro::Task<QList<ChatConversation>> fetchTrashedConversations();
    /// One history page after `after`; unreadable rows are counted under `dropScope`.
    QCoro::Task<ChatHistoryPage> fetchConversationPage(QString conversationId, std::optional<QString> after,
        int limit = 100, std::optional<QString> dropScope = std::nullopt);
    QCoro::Task<std::optional<ChatQuestionState>> fetchQuestionState(QString clientMessageId, QString conversationId);
    /// A conversation the server no longer has (404) counts as trashed.
    QCoro::Task<void> trashConversation(QString conversationId);
    QCoro::Task<ChatConversation> updateConversation(
        QString conversationId, std::optional<bool> pinned, std::optional<QString> title);
    /// On a 404 the conversation is probed: gone as well, the purge counts as done; still readable, the purge's 404
    /// is the failure.
    QCoro::Task<void> purgeConversation(QString conversationId);

private:
    struct Collected
    {
        std::optional<QString> nextBefore;
        /// The items of every page, unread.
        QVariantList raw;
    };
    /// Pages of a list from `first` on, at most max(30, ceil(untilCount / 100) + 1) of them, until `untilCount`
    /// distinct ids are counted (each item counts when `untilCount` is none).
    QCoro::Task<Collected> collectPages(
        bool trash, bool onlyUnified, std::optional<QString> first, std::optional<int> untilCount);

    ApiService &m_api;
    ListParseLedger &m_ledger;
};

} // namespace tavoni
