#pragma once

#include "app/models/chat/chat_conversation.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>

namespace tavoni {

/// The trashed chats as the trash screen's rows, with the days each has left counted in calendar dates from the
/// day the list was given.
class TrashChatModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        ConversationIdRole = Qt::UserRole + 1,
        /// As the server gave it, empty for an untitled chat; the dialogs quote it.
        TitleRole,
        /// What the row shows.
        ShownTitleRole,
        MetaRole,
        DaysLeftRole,
        DaysTextRole,
        UrgentRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setChats(QList<ChatConversation> chats, QDate today);
    const QList<ChatConversation> &chats() const { return m_chats; }
    /// The chat of that id, or null.
    const ChatConversation *find(const QString &conversationId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ChatConversation> m_chats;
    QDate m_today;
};

} // namespace tavoni
