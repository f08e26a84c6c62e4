#pragma once

#include "app/models/chat/chat_message.h"
#include "app/views/chat/pane/chat_bubble.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavoni {

/// The fixed key of the follow-up questions' row.
inline const QString kNextQuestionsKey = QStringLiteral("chat-next-questions");
/// The status line of an answer whose notes are still being searched.
inline const QString kSearchingNotesNote = QStringLiteral("노트에서 찾는 중");

/// What one snapshot of a chat pane draws.
struct ChatPaneSnapshot
{
    /// Oldest first, as the chat state holds them.
    QList<ChatMessage> rows;
    bool streaming = false;
    QStringList nextQuestions;
    /// Whether a follow-up question may be sent now.
    bool nextEnabled = false;
    bool unified = false;
    /// Whether "다시 보내기" for the question with this client id is live.
    std::function<bool(const QString &clientId)> canResend;
    /// Unified chats: folder names by id, for scope labels.
    QHash<QString, QString> folderNames;
};

/// The line above a unified question asked in another scope than the one before.
QString unifiedScopeDividerText(const QString &scopeLabel);

/// The rows of the chat list, the newest first: each message as a bubble (by its content and status line), with
/// the scope dividers and source footers of a unified chat, and the follow-up questions first (below the last
/// message) while nothing streams.
QList<ChatBubble> chatPaneBubbles(const ChatPaneSnapshot &snapshot);

} // namespace tavoni
