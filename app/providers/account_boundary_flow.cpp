/*
 * Runs the steps by which an account leaves, in two parts: `begin` opens the boundary and stops
 * background work, and `clearInMemoryState` drops what providers and caches hold. Both ask for the
 * neighbours anew and send their steps through `runStep`, where a failure is logged under the
 * step's label and the next step still runs. Only the upload quiesce reports back to the caller.
 */
#include "app/providers/account_boundary_flow.h"

#include "app/core/account_boundary.h"
#include "app/providers/navigation_services.h"
#include "app/providers/upload_diagnostic_replay_gate.h"
#include "app/providers/upload_quiesce_chain.h"
#include "app/services/audio/playback_services.h"
#include "app/services/chat/chat_services.h"
#include "app/services/consent/consent_service.h"
#include "app/services/library/library_services.h"
#include "app/services/quiz/quiz_services.h"
#include "app/services/study/study_services.h"
#include "app/services/telemetry/telemetry_services.h"
#include "app/services/upload/upload_services.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

void logFailure(const QString &label, const std::exception_ptr &failure)
{
    log::write(QStringLiteral("[auth] 로그아웃 정리 — ") + label + QStringLiteral(" 실패: ")
        + async::describeFailure(failure));
}

// Label and step are taken by value because the coroutine can outlive the caller's arguments once
// it suspends. Awaiting inside the try also catches a failure that comes after a suspension.
QCoro::Task<void> loggedStep(QString label, QCoro::Task<void> step)
{
    try {
        co_await std::move(step);
    } catch (...) {
        logFailure(label, std::current_exception());
    }
}

} // namespace

AccountBoundaryFlow::AccountBoundaryFlow(
    AccountNeighboursSource neighbours, UploadQuiesceChain &quiesces, UploadDiagnosticReplayGate *replayGate)
    : m_neighbours(std::move(neighbours))
    , m_quiesces(quiesces)
    , m_replayGate(replayGate)
{
}

void AccountBoundaryFlow::openBoundary()
{
    accountBoundary().openBoundary();
}

async::Future<bool> AccountBoundaryFlow::begin(
    const QString &reason, std::optional<QString> leavingUserId, std::optional<SignOutSource> source)
{
    // Comes before the neighbour lookup, so earlier stamps are already stale when the first step
    // runs, and stay so even if a later call throws.
    openBoundary();
    const AccountNeighbours n = m_neighbours();
    runStep(QStringLiteral("공유 수신 대기"), n.uploads->clearShareAccountState(source));
    // Capturing `n` by reference is fine here because this overload calls the lambda before it
    // returns; a step that kept the lambda for later would need its own copy.
    runStep(QStringLiteral("보류 알림 이동"), [&] { n.telemetry->clearPendingNavigation(); });
    runStep(QStringLiteral("동영상 재생 위치"), [&] { n.playback->invalidateVideoPlaybackProvider(); });
    runStep(QStringLiteral("동영상 재생 상태"), [&] { n.playback->invalidateVideoPlayStateProvider(); });
    runStep(QStringLiteral("목차 이동 요청"), [&] { n.navigation->invalidateSectionJumpProvider(); });
    runStep(QStringLiteral("퀴즈 고른 답"), [&] { n.quizzes->invalidateQuizAnswerUiProvider(); });
    log::write(QStringLiteral("[auth] 계정 경계(%1) — 번호 %2").arg(reason).arg(accountBoundary().generation()));
    runStep(QStringLiteral("음성 미리받기 중지"), [&] { n.playback->stopPrefetch(); });
    runStep(QStringLiteral("재생 받기 표"), [&] { n.playback->clearStreamRegistry(); });
    runStep(QStringLiteral("학습점검 대기열 배선"), [&] { n.study->uninstallStudyCheckQueueBridge(); });
    runStep(QStringLiteral("대기열 감시 중지"), [&] { n.library->stopOfflineQueue(); });
    // Returned without waiting, so the caller chooses whether to hold up the sign-out for the
    // uploads.
    return m_quiesces.quiesce(*n.uploads, std::move(leavingUserId));
}

void AccountBoundaryFlow::clearInMemoryState()
{
    const AccountNeighbours n = m_neighbours();
    runStep(QStringLiteral("업로드 취소"), [&] { n.uploads->cancelUpload(); });
    runStep(QStringLiteral("진단 재생 상태"), [&] {
        // The gate is optional and defaults to null; without one this step does nothing.
        if (m_replayGate)
            m_replayGate->reset();
    });
    runStep(QStringLiteral("폴더 상태"), [&] { n.library->invalidateFolderListProvider(); });
    runStep(QStringLiteral("채팅 상태"), [&] { n.chat->invalidateChatProvider(); });
    runStep(QStringLiteral("퀴즈 상태"), [&] { n.quizzes->invalidateQuizProvider(); });
    runStep(QStringLiteral("오디오 상태"), [&] { n.playback->invalidateAudioProvider(); });
    runStep(QStringLiteral("화면 이동 상태"), [&] { n.navigation->invalidateNavigationProvider(); });
    runStep(QStringLiteral("강의 캐시"), [&] { n.library->resetLectureCache(); });
    runStep(QStringLiteral("폴더 캐시"), [&] { n.library->resetFolderCache(); });
    runStep(QStringLiteral("푸시 구독"), [&] { n.telemetry->unregisterToken(); });
    runStep(QStringLiteral("AI 동의 흔적"), [&] { n.consent->clearLocal(); });
}

// Runs the step to its end before returning, so steps given to this overload keep their written
// order.
void AccountBoundaryFlow::runStep(const QString &label, const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        logFailure(label, std::current_exception());
    }
}

// A QCoro task starts eagerly, so the step has already run up to its first suspension when it
// arrives here. The wrapper adds the label to a failure, and the caller goes on at once.
void AccountBoundaryFlow::runStep(const QString &label, QCoro::Task<void> step)
{
    async::spawn(loggedStep(label, std::move(step)), QStringLiteral("[auth] "));
}

} // namespace tavoni
