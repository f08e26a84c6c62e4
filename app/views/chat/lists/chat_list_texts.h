#pragma once

#include "app/models/chat/chat_conversation.h"

#include <QHash>
#include <QString>

namespace tavoni {

/// The title a chat list row shows: the conversation's, or "제목 없는 채팅".
QString chatRowTitle(const ChatConversation &conversation);
/// The title of a conversation's action sheet: the conversation's, or "채팅".
QString chatSheetTitle(const ChatConversation &conversation);
/// The row's meta line: the relative day of the last change, " · ", the message count and "개".
QString chatRowMeta(const ChatConversation &conversation);

/// The lecture chip of a lecture conversation in the list of all chats: the lecture's title as the lecture list
/// knows it (`lectureTitles` by id), else the title the server sent along, else "제목 없는 강의"; "삭제된 강의"
/// without a lecture.
QString allChatsLectureTitle(const ChatConversation &conversation, const QHash<QString, QString> &lectureTitles);
/// The scope chip of a unified conversation; one without a scope reads as a folder that is gone.
QString allChatsScopeLabel(const ChatConversation &conversation, const QHash<QString, QString> &folderNames);

/// Where a lecture's conversation opens: the lecture's screen with that chat, the id one escaped segment and the
/// chat an escaped query value.
QString lectureChatLocation(const QString &lectureId, const QString &conversationId);

} // namespace tavoni
