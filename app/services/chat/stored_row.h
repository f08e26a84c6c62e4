#pragma once

#include "app/models/chat/chat_message.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tavoni {

/// One chat row as the store keeps it. Shared by identity: the disk writes the database id it gave back into the
/// row, so every later write of the row replaces the same database row.
struct StoredRow
{
    /// None until the row was first written.
    std::optional<qint64> databaseId;
    QString lectureKey;
    /// None for a row stored before the device had conversations.
    std::optional<QString> conversationId;
    /// Replaced, never changed in place.
    ChatMessage message;
};

using StoredRowPtr = std::shared_ptr<StoredRow>;
using StoredRows = QList<StoredRowPtr>;

inline StoredRowPtr makeStoredRow(
    QString lectureKey, std::optional<QString> conversationId, ChatMessage message, std::optional<qint64> id = {})
{
    return std::make_shared<StoredRow>(
        StoredRow { id, std::move(lectureKey), std::move(conversationId), std::move(message) });
}

} // namespace tavoni
