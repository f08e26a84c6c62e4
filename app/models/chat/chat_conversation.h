#pragma once

#include "app/models/chat/chat_scope.h"
#include "platform/time/instant.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tavoni {

/// One conversation as the server lists it.
struct ChatConversation
{
    QString id;
    /// Empty when the server gives none.
    QString title;
    time::Instant updatedAt;
    qint64 messageCount = 0;
    QStringList lectureIds;
    QStringList lectureTitles;
    bool pinned = false;
    /// "unified" or "lecture".
    QString kind = QStringLiteral("lecture");
    std::optional<ChatScope> scope;
    /// In the trash: when the server deletes it for good.
    std::optional<time::Instant> purgeAt;

    bool isUnified() const { return kind == QLatin1String("unified"); }
    /// None for a unified conversation, else the first of its lectures.
    std::optional<QString> lectureId() const;

    /// Throws FormatError when "id" or "updated_at" is missing or not a text, a time does not read, or "title" or
    /// "message_count" has another type, so a list read drops the conversation.
    static ChatConversation fromServerJson(const QVariant &json);

    bool operator==(const ChatConversation &) const = default;
};

} // namespace tavoni
