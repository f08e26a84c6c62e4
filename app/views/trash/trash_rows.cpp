/*
 * Turns trash data into the words and numbers a row shows. Lectures arrive with a day count
 * already made, while a chat's count is first worked out from its purge time by
 * chatDaysUntilPurge. The functions keep no state, and the current date is passed in for the purge
 * count.
 */
#include "app/views/trash/trash_rows.h"

#include "app/core/formatters.h"
#include "platform/time/local_date.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace tavoni {

namespace {

// Below this many days the row warns in red.
constexpr int kUrgentBelowDays = 4;

} // namespace

TrashDaysLine trashDaysLine(int daysLeft)
{
    TrashDaysLine line;
    line.days = daysLeft;
    // Zero and negative counts share the last-day text, while days keeps the number as given.
    line.text = daysLeft > 0 ? QStringLiteral("%1일 후 삭제").arg(daysLeft) : QStringLiteral("오늘 영구 삭제 예정");
    line.urgent = daysLeft < kUrgentBelowDays;
    return line;
}

int chatDaysUntilPurge(const std::optional<time::Instant> &purgeAt, QDate today)
{
    if (!purgeAt)
        return ArchivedLecture::keptDays;
    const qint64 days = today.daysTo(time::localDate(*purgeAt));
    // Clamped before narrowing to int: a purge date two days past gives -2 and so 0.
    return int(std::clamp<qint64>(days, 0, ArchivedLecture::keptDays));
}

QString trashChatTitle(const ChatConversation &conversation)
{
    return conversation.title.isEmpty() ? QStringLiteral("제목 없는 채팅") : conversation.title;
}

QString trashChatMeta(const ChatConversation &conversation)
{
    QStringList parts;
    if (conversation.isUnified())
        parts << QStringLiteral("통합 채팅");
    else if (!conversation.lectureTitles.isEmpty() && !conversation.lectureTitles.first().isEmpty())
        parts << conversation.lectureTitles.first();
    parts << formatters::relativeDay(conversation.updatedAt);
    parts << QStringLiteral("%1개").arg(conversation.messageCount);
    return parts.join(QStringLiteral(" · "));
}

} // namespace tavoni
