/*
 * Puts server refusals and waiting times into the Korean texts shown beside a question. The notice
 * for a rate limit uses the wait formatter; a refusal without a known wait or a fixed text yields
 * no notice.
 */
#include "app/providers/chat/chat_send_texts.h"

#include <algorithm>

namespace tavoni {

QString chatWaitText(time::Micros wait)
{
    // Whole seconds are cut, not rounded: 45.9 s gives 45, and 0.4 s is lifted to 1.
    const qint64 seconds = std::max<qint64>(1, wait.count() / 1'000'000);
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral("초");
    // Adding 59 rounds up: 60 s gives 1 minute, 61 s gives 2.
    return QString::number((seconds + 59) / 60) + QStringLiteral("분");
}

std::optional<QString> chatNotSentNotice(const ChatServerError &error)
{
    if (const auto *limited = std::get_if<ChatErrRateLimited>(&error)) {
        if (!limited->retryAfter)
            return std::nullopt;
        return QStringLiteral("요청이 많아 잠시 쉬어 가요. ") + chatWaitText(*limited->retryAfter)
            + QStringLiteral(" 뒤 다시 보내 주세요.");
    }
    if (std::holds_alternative<ChatErrFolderGone>(error))
        return QStringLiteral("고른 폴더가 없어졌어요. 찾을 범위를 다시 골라 주세요");
    if (std::holds_alternative<ChatErrScopePreparing>(error))
        return QStringLiteral("노트 준비가 늦어지고 있어요. 잠시 뒤 다시 보내 주세요");
    if (std::holds_alternative<ChatErrScopeEmpty>(error))
        return QStringLiteral("이 범위엔 아직 처리 끝난 강의가 없어요");
    if (const auto *rejected = std::get_if<ChatErrRejected>(&error))
        return rejected->message;
    return std::nullopt;
}

} // namespace tavoni
