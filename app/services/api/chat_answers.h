#pragma once

#include "app/core/list_parse_site.h"
#include "app/models/chat/chat_conversation.h"
#include "app/models/chat/chat_message.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace tavoni {

class ListParseLedger;

// The answers of the chat's conversation endpoints. "has_more" counts only when exactly true, and a cursor only
// when it is text.

/// One page of a conversation's history, unreadable rows left out.
struct ChatHistoryPage
{
    QList<ChatMessage> messages;
    bool hasMore = false;
    std::optional<QString> nextAfter;

    /// Where the next page starts: "next_after" while the server has more, else none.
    std::optional<QString> nextCursor() const { return hasMore ? nextAfter : std::nullopt; }
};

/// What the server knows of one question, for recovering an interrupted answer.
struct ChatQuestionState
{
    QString state;
    std::optional<QString> questionId;
    std::optional<QString> answerId;

    /// None when "state" is not text: the server said nothing usable.
    static std::optional<ChatQuestionState> fromReply(const QVariantMap &reply);

    friend bool operator==(const ChatQuestionState &, const ChatQuestionState &) = default;
};

/// A lecture's conversations and the one the server would open.
struct LectureChats
{
    QList<ChatConversation> items;
    /// "latest_conversation_id" when the reply has that key (null: none, so the app starts a new chat); without the
    /// key, the first conversation listed.
    std::optional<QString> latestId;
};

/// One page of a conversation list, its items not yet read. A list may come in several pages, and its unreadable
/// items are counted once for the whole list: the one who collects the pages reads them together
/// (`readConversations`).
struct ChatConversationPage
{
    /// Every listed item as the server sent it, in order.
    QVariantList listed;
    bool hasMore = false;
    std::optional<QString> nextBefore;

    std::optional<QString> nextCursor() const { return hasMore ? nextBefore : std::nullopt; }
    /// The "id" of a listed item, read or not; none where the item has no text id. Lets a caller count distinct
    /// conversations the way the server listed them.
    static std::optional<QString> listedIdOf(const QVariant &item);
};

/// The readable conversations of a list's items, in order; the unreadable ones are left out and counted at `site`.
QList<ChatConversation> readConversations(ListParseLedger &ledger, const QVariantList &items, ListParseSite site);

} // namespace tavoni
