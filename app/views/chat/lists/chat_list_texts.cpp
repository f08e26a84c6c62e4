/*
 * Builds the display texts and the link for chat rows from a conversation and the lookup tables
 * passed in, falling back to fixed wording where a name is missing.
 */
#include "app/views/chat/lists/chat_list_texts.h"

#include "app/core/formatters.h"
#include "app/navigation/app_routes.h"
#include "app/providers/chat/unified_chat_rules.h"

#include <QUrl>

namespace tavoni {

QString chatRowTitle(const ChatConversation &conversation)
{
    return conversation.title.isEmpty() ? QStringLiteral("제목 없는 채팅") : conversation.title;
}

QString chatSheetTitle(const ChatConversation &conversation)
{
    return conversation.title.isEmpty() ? QStringLiteral("채팅") : conversation.title;
}

QString chatRowMeta(const ChatConversation &conversation)
{
    return formatters::relativeDay(conversation.updatedAt) + QStringLiteral(" · %1개").arg(conversation.messageCount);
}

QString allChatsLectureTitle(const ChatConversation &conversation, const QHash<QString, QString> &lectureTitles)
{
    const std::optional<QString> lectureId = conversation.lectureId();
    if (!lectureId)
        return QStringLiteral("삭제된 강의");
    // An unknown id gives an empty string from the hash, so a lecture missing from the table and
    // one listed without a title both go on to the title stored in the conversation.
    const QString known = lectureTitles.value(*lectureId);
    if (!known.isEmpty())
        return known;
    if (!conversation.lectureTitles.isEmpty() && !conversation.lectureTitles.first().isEmpty())
        return conversation.lectureTitles.first();
    return QStringLiteral("제목 없는 강의");
}

QString allChatsScopeLabel(const ChatConversation &conversation, const QHash<QString, QString> &folderNames)
{
    // A missing scope is replaced by a folder scope without an id, leaving the wording to the
    // shared scope rules.
    return unifiedScopeLabel(conversation.scope.value_or(ChatScope::folder(std::nullopt)), folderNames);
}

QString lectureChatLocation(const QString &lectureId, const QString &conversationId)
{
    // Escaping keeps the id from breaking the query: "a&b" becomes "a%26b". The result is plain
    // ASCII, so the Latin-1 conversion loses nothing.
    return detailLocation(lectureId) + QStringLiteral("?chat=")
        + QString::fromLatin1(QUrl::toPercentEncoding(conversationId));
}

} // namespace tavoni
