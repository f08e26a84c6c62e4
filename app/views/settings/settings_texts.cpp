/*
 * Builds the sentences the settings screen shows about account deletion, help and the version, and
 * turns a caught failure into a message or an HTTP status. The functions keep no state of their
 * own. The two that take a failure rethrow it to sort it by type, so both need a non-null
 * exception pointer.
 */
#include "app/views/settings/settings_texts.h"

#include "app/core/app_exception.h"
#include "app/core/request_error_mapping.h"
#include "platform/http/request_failure.h"
#include "platform/time/local_date.h"

#include <QDateTime>

namespace tavoni::settings_texts {

QString date(QDate day)
{
    return QStringLiteral("%1년 %2월 %3일").arg(day.year()).arg(day.month()).arg(day.day());
}

QString deletionBanner(time::Instant at)
{
    return QStringLiteral("이 계정은 ") + date(time::localDate(at)) + QStringLiteral("에 완전히 삭제될 예정이에요.");
}

bool deletionConfirmed(const QString &typed)
{
    return typed.trimmed() == deleteWord;
}

int graceDays(const AccountDeletion &answer)
{
    // Only a missing period falls back to the default: an answer of 0 days stays 0, and no answer
    // gives 30.
    return answer.gracePeriodDays ? int(*answer.gracePeriodDays) : defaultGraceDays;
}

QString deletionScheduled(int graceDays)
{
    return QStringLiteral("계정이 삭제 예정 상태가 됐어요. %1일 후 영구히 삭제되며, 그 전까지는 복구할 수 있어요.\n\n"
                          "지금 바로 취소하거나, 나중에 다시 로그인한 뒤 설정 > 계정에서 \"계정 삭제 취소\"를 누르면 "
                          "돼요.")
        .arg(graceDays);
}

QString helpChatFallback(const QString &supportEmail)
{
    return QStringLiteral("문의창을 열지 못했어요. ") + supportEmail + QStringLiteral(" 으로 보내주세요.");
}

QString versionLine(const std::optional<QString> &version)
{
    return version ? QStringLiteral("Tavoni v") + *version : QStringLiteral("Tavoni");
}

QString failureSentence(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        return e.userMessage();
    } catch (const http::RequestFailure &e) {
        // A bare request failure is first mapped to an AppException, so its sentence also comes
        // from userMessage().
        return toAppException(e)->userMessage();
    } catch (...) {
        return QStringLiteral("잠시 후 다시 시도해주세요.");
    }
}

int statusOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        // An AppException has its status in the cause it wraps, so it is asked one level down.
        return e.cause().status();
    } catch (const http::RequestFailure &e) {
        return e.status();
    } catch (...) {
        return 0;
    }
}

} // namespace tavoni::settings_texts
