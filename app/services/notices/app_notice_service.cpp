/*
 * Asks the backend for unseen notices and records the seen ones, turning failures into a log line
 * and a fixed answer. fetchUnseen and stillUnseen share fetch, which throws, and each picks its
 * own answer: an empty list for the first, true for the second.
 */
#include "app/services/notices/app_notice_service.h"

#include "app/services/api/api_service.h"
#include "app/services/telemetry/failure_kind.h"
#include "platform/log/log.h"

#include <stdexcept>

namespace tavoni {

namespace {

const QString appNoticeTag = QStringLiteral("[AppNotice] ");

// Call it only inside a catch block, since it reads the exception being handled.
void logNoticeFailure(const QString &what)
{
    log::write(appNoticeTag + what + failureKind(std::current_exception()));
}

} // namespace

AppNoticeService::AppNoticeService(ApiService *api)
    : m_api(api)
{
}

QCoro::Task<QList<AppNotice>> AppNoticeService::fetch()
{
    // The pointer turns null when the client is destroyed. The throw then takes the same path as a
    // failed request.
    if (!m_api)
        throw std::runtime_error("no backend client");
    QCoro::Task<QList<Notice>> fetching = m_api->getUnseenNotices();
    const QList<Notice> notices = co_await std::move(fetching);
    co_return notices;
}

QCoro::Task<QList<AppNotice>> AppNoticeService::fetchUnseen()
{
    try {
        QCoro::Task<QList<AppNotice>> fetching = fetch();
        const QList<AppNotice> notices = co_await std::move(fetching);
        co_return notices;
    } catch (...) {
        logNoticeFailure(QStringLiteral("공지 조회 실패 — 안내창을 띄우지 않는다: "));
    }
    co_return QList<AppNotice>();
}

QCoro::Task<bool> AppNoticeService::stillUnseen(qint64 id)
{
    try {
        QCoro::Task<QList<AppNotice>> fetching = fetch();
        const QList<AppNotice> notices = co_await std::move(fetching);
        // The whole list is fetched again, and a notice that is no longer in it counts as seen. An
        // empty list therefore gives false, unlike a failed fetch.
        const bool unseen
            = std::any_of(notices.cbegin(), notices.cend(), [id](const AppNotice &notice) { return notice.id == id; });
        co_return unseen;
    } catch (...) {
        logNoticeFailure(QStringLiteral("띄우기 전 재확인 실패 — 받아 둔 공지를 그대로 띄운다: "));
    }
    co_return true;
}

QCoro::Task<void> AppNoticeService::markSeen(qint64 id)
{
    try {
        // Thrown inside the try, so a missing client is logged and does not reach the caller.
        if (!m_api)
            throw std::runtime_error("no backend client");
        QCoro::Task<void> marking = m_api->markNoticeSeen(id);
        co_await std::move(marking);
    } catch (...) {
        logNoticeFailure(QStringLiteral("확인 기록 실패(다음에 다시 뜬다): "));
    }
}

} // namespace tavoni
