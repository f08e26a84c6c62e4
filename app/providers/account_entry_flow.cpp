/*
 * Brings up an account's services after sign-in and refreshes the screens after a local wipe.
 * `enter` replays the upload diagnostics before it starts the services; the wipe path drops cached
 * state, installs the sample again and bumps the refresh epoch through the host. The flow or the
 * signed-in user can change during a wait, so steps that go on to use members check a QPointer to
 * the flow first, then the host and, for services, the user. Service failures are logged here and
 * mostly let the remaining steps go on.
 */
#include "app/providers/account_entry_flow.h"

#include "app/core/logged_step.h"
#include "app/providers/auth_flow_host.h"
#include "app/providers/navigation_services.h"
#include "app/providers/upload_diagnostic_replay_gate.h"
#include "app/services/audio/audio_storage.h"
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

#include <QPointer>

namespace tavoni {

namespace {

/// Queued note edits are dropped at every entry.
const QString noteEditsPrefix = QStringLiteral("/api/v1/notes/");

/// Starts `work` without waiting; a failure is logged under `label`.
void startService(const QString &label, QCoro::Task<void> work)
{
    // The lambda captures nothing and takes label and work as parameters. Parameters are moved
    // into the coroutine frame, whereas captures would die with the temporary lambda at the end of
    // this statement, while the coroutine may still be suspended.
    async::spawn(
        [](QString label, QCoro::Task<void> work) -> QCoro::Task<void> {
            try {
                co_await std::move(work);
            } catch (...) {
                log::write(QStringLiteral("[auth] 로그인 후속 서비스 — ") + label + QStringLiteral(" 실패: ")
                    + currentFailureText());
            }
        }(label, std::move(work)),
        QStringLiteral("[auth] "));
}

} // namespace

AccountEntryFlow::AccountEntryFlow(
    AuthFlowHost &host, AccountNeighboursSource neighbours, UploadDiagnosticReplayGate &replayGate)
    : m_host(host)
    , m_neighbours(std::move(neighbours))
    , m_replayGate(replayGate)
{
}

void AccountEntryFlow::dropAccountMemory(const QString &failureLead)
{
    // One try spans all the calls, so the first to throw skips those after it.
    try {
        const AccountNeighbours n = m_neighbours();
        n.library->invalidateFolderListProvider();
        n.chat->invalidateChatProvider();
        n.quizzes->invalidateQuizProvider();
        n.playback->invalidateAudioProvider();
        n.navigation->invalidateNavigationProvider();
        n.library->resetLectureCache();
        n.library->resetFolderCache();
    } catch (...) {
        log::write(failureLead + currentFailureText());
    }
}

QCoro::Task<void> AccountEntryFlow::afterLocalWipe(QString reason)
{
    // The caches go first, so that the reload set off by the announcement at the end of the
    // reinstall does not find the old account's data in them.
    dropAccountMemory(QStringLiteral("[auth] 정리 후 캐시 무효화 실패(무시하고 계속): "));
    QCoro::Task<void> reinstalled = reinstallSampleAfterWipe(std::move(reason));
    co_await std::move(reinstalled);
}

QCoro::Task<void> AccountEntryFlow::reinstallSampleAfterWipe(QString reason)
{
    const QPointer<AccountEntryFlow> self(this);
    try {
        SampleLectureInstaller *sample = m_neighbours().sample;
        QCoro::Task<void> installed = sample->ensureInstalled();
        co_await std::move(installed);
    } catch (...) {
        log::write(QStringLiteral("[auth] 계정 전환 후 샘플 강의 재주입 실패(무시): ") + currentFailureText());
    }
    // `self` has to be tested first: `m_host` is read through `this`, which may have been
    // destroyed during the install. A failed install still gets here, since the wipe itself
    // changed the data.
    if (self && !m_host.gone())
        announceLocalDataChanged(reason);
}

QCoro::Task<void> AccountEntryFlow::reinstallSampleIfMissing()
{
    // Stays false when the check throws, so a failed check leads to neither a reinstall nor an
    // announcement.
    bool missing = false;
    try {
        missing = !m_neighbours().sample->installed();
    } catch (...) {
        log::write(QStringLiteral("[auth] 샘플 강의 확인 실패(무시): ") + currentFailureText());
    }
    if (!missing)
        co_return;
    QCoro::Task<void> reinstalled = reinstallSampleAfterWipe();
    co_await std::move(reinstalled);
}

void AccountEntryFlow::announceLocalDataChanged(const QString &reason)
{
    // Passes the current phase back unchanged; the transition is used for its epoch bump.
    m_host.transition(m_host.state().phase, reason, { .bumpRefreshEpoch = true });
}

// The host's state and its session must both name this user, and an empty id never matches. If a
// call for user A resumes after B signed in, the ids differ and the result is false. Owing consent
// counts as signed in.
bool AccountEntryFlow::stillSignedIn(const QString &userId) const
{
    const AuthPhase phase = m_host.state().phase;
    return !userId.isEmpty() && (phase == AuthPhase::authenticated || phase == AuthPhase::needsConsent)
        && m_host.state().userId == userId && m_host.sessionUserId() == userId;
}

QCoro::Task<void> AccountEntryFlow::enter(QString userId)
{
    const QPointer<AccountEntryFlow> self(this);
    QCoro::Task<void> replayed = replayUploadDiagnostics(userId);
    co_await std::move(replayed);
    // Guards the member call below. A change of user needs no test here because
    // `startPostLoginServices` opens with its own.
    if (!self || m_host.gone())
        co_return;
    QCoro::Task<void> started = startPostLoginServices(userId);
    co_await std::move(started);
}

QCoro::Task<void> AccountEntryFlow::replayUploadDiagnostics(QString userId)
{
    // The user is checked only before the replay. After the wait this coroutine touches no member,
    // so it needs no check that the flow still exists.
    if (!stillSignedIn(userId))
        co_return;
    try {
        UploadServices *uploads = m_neighbours().uploads;
        QCoro::Task<void> replayed = m_replayGate.replayOnce(userId, *uploads);
        co_await std::move(replayed);
    } catch (...) {
        log::write(QStringLiteral("[auth] 업로드 진단 재생 실패(무시): ") + currentFailureText());
    }
}

QCoro::Task<void> AccountEntryFlow::startPostLoginServices(QString userId)
{
    const QPointer<AccountEntryFlow> self(this);
    // Asked again after each wait below, because the answer can change while suspended. The order
    // matters: the flow, then the host, then the user. An empty id is stale too, but is not logged
    // as a session change.
    const auto stale = [&] {
        if (self && !m_host.gone() && stillSignedIn(userId))
            return false;
        if (!userId.isEmpty())
            log::write(QStringLiteral("[auth] 세션 변경 감지 — 로그인 후속 서비스 스킵(낡은 호출, #7)"));
        return true;
    };
    if (stale())
        co_return;
    AccountNeighbours n;
    try {
        n = m_neighbours();
    } catch (...) {
        // Without the neighbours there is nothing to start, so this failure ends the whole step,
        // unlike the ones below.
        log::write(QStringLiteral("[auth] 로그인 후속 서비스를 찾지 못함(무시): ") + currentFailureText());
        co_return;
    }
    // Awaited so that the reconcile has finished or failed before any service starts for this
    // user, the offline queue last of all. Its count is not used.
    try {
        QCoro::Task<int> reconciled = n.library->reconcileForUser(userId);
        co_await std::move(reconciled);
    } catch (...) {
        log::write(QStringLiteral("[auth] 대기열 주인 가리기 실패(무시): ") + currentFailureText());
    }
    if (stale())
        co_return;
    // These four run alongside the sync below without holding it up, and each logs its own
    // failure.
    startService(QStringLiteral("푸시 등록"), n.telemetry->registerToken());
    startService(QStringLiteral("동의 동기화"), n.consent->syncFromServer());
    startService(QStringLiteral("진단 올리기"), n.telemetry->triggerSync());
    startService(QStringLiteral("재생 기록 보내기"), n.playEvents->flush());
    try {
        QCoro::Task<void> synced = n.library->runIfNeeded(userId);
        co_await std::move(synced);
    } catch (...) {
        // The lecture list syncs again on its own; entry does not wait for a second try.
        log::write(QStringLiteral("[auth] 초기 동기화 실패(무시): ") + currentFailureText());
    }
    // The sync may have taken a while; without this check the sweep, prefetch and queue could
    // start for an account that has since left.
    if (stale())
        co_return;
    startService(QStringLiteral("저장 공간 정리"), n.sweeps->storageSaverSweep());
    try {
        n.playback->startPrefetch();
    } catch (...) {
        log::write(QStringLiteral("[auth] 로그인 후속 서비스 — 음성 미리받기 실패: ") + currentFailureText());
    }
    startService(QStringLiteral("노트 편집 대기열 비우기"), n.library->dropByPathPrefix(noteEditsPrefix));
    // Both calls share one try, so the queue does not start when installing the bridge throws.
    // `AccountBoundaryFlow::begin` takes the two down again, the bridge first.
    try {
        n.study->installStudyCheckQueueBridge();
        n.library->startOfflineQueue();
    } catch (...) {
        log::write(QStringLiteral("[auth] 로그인 후속 서비스 — 편집 대기열 시작 실패: ") + currentFailureText());
    }
}

} // namespace tavoni
