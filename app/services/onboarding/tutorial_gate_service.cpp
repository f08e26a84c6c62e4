/*
 * Asks the backend whether the tour was seen and records its end and the tries made on the way.
 * Each method gets the client through backendOf inside its try block, so a missing client and a
 * failed request end alike: logged, with no exception for the caller.
 */
#include "app/services/onboarding/tutorial_gate_service.h"

#include "app/core/app_version.h"
#include "app/services/api/api_service.h"
#include "app/services/telemetry/failure_kind.h"
#include "platform/log/log.h"

#include <stdexcept>

namespace tavoni {

namespace {

const QString tutorialGateServiceTag = QStringLiteral("[Tutorial] ");

// Works only inside a catch block, because it reads the exception being handled.
void logTutorialFailure(const QString &what)
{
    log::write(tutorialGateServiceTag + what + failureKind(std::current_exception()));
}

// The pointer is checked anew at each call. Do not keep the reference across a co_await, as the
// client may be destroyed meanwhile.
ApiService &backendOf(const QPointer<ApiService> &api)
{
    if (!api)
        throw std::runtime_error("no backend client");
    return *api;
}

} // namespace

TutorialGateService::TutorialGateService(ApiService *api)
    : m_api(api)
{
}

QCoro::Task<bool> TutorialGateService::shouldShow()
{
    try {
        QCoro::Task<bool> asking = backendOf(m_api).hasSeenMarker();
        const bool seen = co_await std::move(asking);
        // The server tells what was seen, the caller asks what to show, hence the negation.
        co_return !seen;
    } catch (...) {
        logTutorialFailure(QStringLiteral("완료 여부 조회 실패 — 이번엔 안 띄운다: "));
    }
    co_return false;
}

QCoro::Task<void> TutorialGateService::markCompleted(int step, QString exit)
{
    try {
        // Only "skip" counts as skipped: "browse" is recorded as completed. The exit is compared
        // here because the call below moves it away.
        const QString outcome = exit == QLatin1String("skip") ? QStringLiteral("skipped") : QStringLiteral("completed");
        QCoro::Task<void> marking = backendOf(m_api).markSeen(
            QStringLiteral("tutorial_intro"), AppVersion::version(), outcome, step, std::move(exit));
        co_await std::move(marking);
    } catch (...) {
        logTutorialFailure(QStringLiteral("완료 기록 실패(다음에 다시 뜬다): "));
    }
}

QCoro::Task<void> TutorialGateService::markTried(TourTry tried)
{
    try {
        // Each try has its own marker, apart from the one markCompleted writes, so a try does not
        // mark the tour as finished.
        const QString marker
            = tried == TourTry::quiz ? QStringLiteral("tutorial_intro_quiz") : QStringLiteral("tutorial_intro_chat");
        QCoro::Task<void> marking = backendOf(m_api).markSeen(marker, AppVersion::version());
        co_await std::move(marking);
    } catch (...) {
        logTutorialFailure(QStringLiteral("해 봄 기록 실패: "));
    }
}

} // namespace tavoni
