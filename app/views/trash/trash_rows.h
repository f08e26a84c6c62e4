#pragma once

#include "app/models/archived_lecture.h"
#include "app/models/chat/chat_conversation.h"
#include "platform/time/instant.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tavoni {

/// How a trash row tells the time left before the server deletes its item for good.
struct TrashDaysLine
{
    int days = 0;
    /// "N일 후 삭제", or "오늘 영구 삭제 예정" on the last day.
    QString text;
    /// Fewer than four days are left: the line turns red.
    bool urgent = false;
};

/// The line for `daysLeft` days.
TrashDaysLine trashDaysLine(int daysLeft);

/// Days until a trashed chat is deleted for good, counted in calendar dates of the local zone from `today`, so a
/// purge tomorrow is one day whatever the hour; 30 without a purge date; 0..30.
int chatDaysUntilPurge(const std::optional<time::Instant> &purgeAt, QDate today);

/// The title a trashed chat's row shows: its own, or "제목 없는 채팅".
QString trashChatTitle(const ChatConversation &conversation);

/// The second line of a trashed chat's row: "통합 채팅" for a unified chat, else its first lecture title when it has
/// a non-empty one, then the day of its last change and its message count, joined by " · ".
QString trashChatMeta(const ChatConversation &conversation);

} // namespace tavoni
