/*
 * Turns each new list of entries into the smallest model change it can: a reset, row updates or an
 * insertion at the end. The optional extra row is not stored among the entries; it is a flag that
 * adds one to the row count, so its index is always the number of entries. Row texts are worked
 * out from the conversation whenever a view reads them.
 */
#include "app/views/chat/lists/chat_list_model.h"

#include "app/views/chat/lists/chat_list_texts.h"

#include <algorithm>

namespace tavoni {

void ChatListModel::setEntries(QList<ChatListEntry> entries)
{
    // Only ids are compared here, so a new title or mark on the same conversation does not count
    // as another row and leads to an update instead of a reset.
    const auto sameConversation
        = [](const ChatListEntry &a, const ChatListEntry &b) { return a.conversation.id == b.conversation.id; };
    // The common length bounds both the comparison and the update loop. With an empty list on
    // either side it is 0 and the starts count as equal; the size test then still resets when rows
    // went away.
    const qsizetype kept = std::min(m_entries.size(), entries.size());
    const bool sameStart
        = std::equal(m_entries.cbegin(), m_entries.cbegin() + kept, entries.cbegin(), sameConversation);
    // A further page adds rows after the ones shown: they are inserted, so the list keeps its place and its height
    // instead of starting over, which would also look like the end of the list to the paging.
    if (!sameStart || entries.size() < m_entries.size()) {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
        return;
    }
    for (qsizetype row = 0; row < kept; ++row) {
        // Full equality, including chip texts and the selected mark, keeps unchanged rows from
        // signalling.
        if (m_entries[row] == entries[row])
            continue;
        m_entries[row] = entries[row];
        Q_EMIT dataChanged(index(int(row)), index(int(row)));
    }
    // With 20 rows shown and 30 given, rows 20 to 29 are inserted. A trailing row moves from 20 to
    // 30 by this insertion and needs no signal of its own.
    if (entries.size() > kept) {
        beginInsertRows({}, int(kept), int(entries.size()) - 1);
        m_entries.append(entries.mid(kept));
        endInsertRows();
    }
}

void ChatListModel::setTrailing(bool trailing)
{
    // A repeated call must stop here, or a second insertion would be announced while the row count
    // stays the same.
    if (trailing == m_trailing)
        return;
    // The flag changes between the begin and end calls, as rowCount() depends on it and has to
    // match what was announced.
    const int row = int(m_entries.size());
    if (trailing) {
        beginInsertRows({}, row, row);
        m_trailing = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, row, row);
        m_trailing = false;
        endRemoveRows();
    }
}

std::optional<ChatConversation> ChatListModel::find(const QString &conversationId) const
{
    for (const ChatListEntry &entry : m_entries) {
        if (entry.conversation.id == conversationId)
            return entry.conversation;
    }
    return std::nullopt;
}

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size()) + (m_trailing ? 1 : 0);
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    // The upper bound includes the trailing row, so an index past the entries that gets through
    // here can only be that row.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (index.row() >= m_entries.size()) {
        // The extra entry: empty texts, so a delegate made for rows still binds.
        if (role == TrailingRole)
            return true;
        return role == PinnedRole || role == SelectedRole || role == UnifiedRole ? QVariant(false)
                                                                                 : QVariant(QString());
    }
    const ChatListEntry &entry = m_entries[index.row()];
    switch (role) {
    case ConversationIdRole:
        return entry.conversation.id;
    case TitleRole:
        return chatRowTitle(entry.conversation);
    case PinnedRole:
        return entry.conversation.pinned;
    case MetaRole:
        return chatRowMeta(entry.conversation);
    case LectureTitleRole:
        // The two chips exclude each other: a scope label blanks the lecture title even when the
        // entry carries both.
        return entry.scopeLabel.isEmpty() ? entry.lectureTitle : QString();
    case ScopeLabelRole:
        return entry.scopeLabel;
    case SelectedRole:
        return entry.selected;
    case UnifiedRole:
        return entry.conversation.isUnified();
    case TrailingRole:
        return false;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatListModel::roleNames() const
{
    return {
        { ConversationIdRole, "conversationId" },
        { TitleRole, "title" },
        { PinnedRole, "pinned" },
        { MetaRole, "meta" },
        { LectureTitleRole, "lectureTitle" },
        { ScopeLabelRole, "scopeLabel" },
        { SelectedRole, "selected" },
        { UnifiedRole, "unified" },
        { TrailingRole, "trailing" },
    };
}

} // namespace tavoni
