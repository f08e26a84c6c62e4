/*
 * Presents a list of trashed chats to QML as flat, read-only rows. The list and the day it is
 * counted from are replaced together, and titles, details and remaining days are worked out from
 * them whenever a role is read.
 */
#include "app/views/trash/trash_chat_model.h"

#include "app/views/trash/trash_rows.h"

namespace tavoni {

void TrashChatModel::setChats(QList<ChatConversation> chats, QDate today)
{
    beginResetModel();
    // Both members change inside the reset, so views never count new chats from the old day.
    // Pointers from find() do not outlive this step.
    m_chats = std::move(chats);
    m_today = today;
    endResetModel();
}

const ChatConversation *TrashChatModel::find(const QString &conversationId) const
{
    for (const ChatConversation &chat : m_chats) {
        if (chat.id == conversationId)
            return &chat;
    }
    return nullptr;
}

int TrashChatModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_chats.size());
}

QVariant TrashChatModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_chats.size())
        return {};
    const ChatConversation &chat = m_chats.at(index.row());
    switch (role) {
    case ConversationIdRole:
        return chat.id;
    case TitleRole:
        return chat.title;
    case ShownTitleRole:
        return trashChatTitle(chat);
    case MetaRole:
        return trashChatMeta(chat);
    case DaysLeftRole:
    case DaysTextRole:
    case UrgentRole: {
        // All three roles come from the same line, so number, text and urgency cannot disagree.
        const TrashDaysLine line = trashDaysLine(chatDaysUntilPurge(chat.purgeAt, m_today));
        if (role == DaysLeftRole)
            return line.days;
        return role == DaysTextRole ? QVariant(line.text) : QVariant(line.urgent);
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> TrashChatModel::roleNames() const
{
    // Delegates bind to these names, so renaming one here breaks the QML that uses it.
    return { { ConversationIdRole, "conversationId" }, { TitleRole, "title" }, { ShownTitleRole, "shownTitle" },
        { MetaRole, "meta" }, { DaysLeftRole, "daysLeft" }, { DaysTextRole, "daysText" }, { UrgentRole, "urgent" } };
}

} // namespace tavoni
