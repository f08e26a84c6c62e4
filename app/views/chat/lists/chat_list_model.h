#pragma once

#include "app/models/chat/chat_conversation.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// One row of a chat list: the conversation and what its owner adds to it.
struct ChatListEntry
{
    ChatConversation conversation;
    /// The lecture chip; empty shows none.
    QString lectureTitle;
    /// The unified chip; when given the lecture chip is not shown.
    QString scopeLabel;
    bool selected = false;

    friend bool operator==(const ChatListEntry &, const ChatListEntry &) = default;
};

/// The rows of a chat list for QML, with an optional extra entry after them. A change that keeps the conversations and
/// their order updates rows in place, and one that adds conversations after them inserts them, so the view keeps its
/// scroll position and its delegates.
class ChatListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        ConversationIdRole = Qt::UserRole + 1,
        TitleRole,
        PinnedRole,
        MetaRole,
        LectureTitleRole,
        ScopeLabelRole,
        SelectedRole,
        UnifiedRole,
        /// The extra entry after the rows, which holds no conversation.
        TrailingRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(QList<ChatListEntry> entries);
    /// Adds or takes away one extra entry after the rows (a list's loading or failure line).
    void setTrailing(bool trailing);
    const QList<ChatListEntry> &entries() const { return m_entries; }
    /// The listed conversation with `conversationId`, if any.
    std::optional<ChatConversation> find(const QString &conversationId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ChatListEntry> m_entries;
    bool m_trailing = false;
};

} // namespace tavoni
