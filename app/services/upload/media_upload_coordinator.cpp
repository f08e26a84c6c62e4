/*
 * Runs the upload queue for one account at a time. A wake records the wanted owner and asks the
 * single runner for a run; the run captures a scope token for that owner and hands it to a cycle,
 * which claims and sends jobs one after another until none is left or the account changes.
 * Stopping shares three members with this path: it cancels the active tokens, clears the wanted
 * owner and collects the current run's future to wait on.
 */
#include "app/services/upload/media_upload_coordinator.h"

#include "app/services/installed_service.h"
#include "app/services/upload/media_upload_ids.h"
#include "app/services/upload/media_upload_job_transitions.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_cancellation.h"
#include "app/services/upload/upload_capabilities.h"
#include "app/services/upload/upload_claimed_run.h"

namespace tavoni {

// m_quiesce is built from m_parts after the parameter has been moved from, so m_parts must stay
// declared ahead of it. Both lambdas hold `this`, which ties them to the object's address.
MediaUploadCoordinator::MediaUploadCoordinator(MediaUploadCoordinatorParts parts)
    : m_parts(std::move(parts))
    , m_runner([this] { return run(); })
    , m_quiesce(m_parts.scope, m_parts.transitions, m_parts.recorder, m_parts.assets,
          [this](const QString &ownerUserId) { return stopOwner(ownerUserId); })
{
}

MediaUploadCoordinator::~MediaUploadCoordinator() = default;

QCoro::Task<void> MediaUploadCoordinator::wake(QString ownerUserId)
{
    if (ownerUserId.isEmpty() || !m_parts.scope.capture(ownerUserId))
        co_return;
    // Set before the request, because the run reads it when it starts. A wake for another owner
    // replaces it, while a cycle already under way keeps working with its own token.
    m_wantedOwner = ownerUserId;
    // The runner folds every wake made during a run into one more run after it.
    const async::Future<void> served = m_runner.request();
    co_await served;
}

QCoro::Task<void> MediaUploadCoordinator::onAppForegrounded()
{
    co_return;
}

QCoro::Task<void> MediaUploadCoordinator::reconcileServerAttempts(QString ownerUserId)
{
    if (!m_parts.neighbours.reconcileServerAttempts)
        co_return;
    QCoro::Task<void> reconciling = m_parts.neighbours.reconcileServerAttempts(std::move(ownerUserId));
    co_await std::move(reconciling);
}

QCoro::Task<UploadDiscardOutcome> MediaUploadCoordinator::discardFailedUpload(QString mediaJobId)
{
    if (!m_parts.neighbours.discardFailedUpload)
        co_return UploadDiscardOutcome::NotDiscardable;
    QCoro::Task<UploadDiscardOutcome> discarding = m_parts.neighbours.discardFailedUpload(std::move(mediaJobId));
    co_return co_await std::move(discarding);
}

QCoro::Task<void> MediaUploadCoordinator::quiesce(std::optional<QString> ownerUserId)
{
    QCoro::Task<void> stopping = m_quiesce.quiesce(std::move(ownerUserId));
    co_await std::move(stopping);
}

QCoro::Task<void> MediaUploadCoordinator::run()
{
    // Each run has its own promise, whose future stopOwner can hand out while the run is
    // suspended.
    async::Promise<void> ended;
    m_currentRun = ended.future();
    std::exception_ptr failure;
    try {
        const std::optional<UploadAccountScopeToken> token
            = m_wantedOwner ? m_parts.scope.capture(*m_wantedOwner) : std::nullopt;
        if (token) {
            QCoro::Task<void> cycling = cycle(*token);
            co_await std::move(cycling);
        }
    } catch (...) {
        // Held back rather than left to escape, so that the two steps below happen after a failed
        // cycle too.
        failure = std::current_exception();
    }
    // Cleared before the promise is fulfilled, so a waiter that resumes from it no longer finds a
    // current run.
    m_currentRun.reset();
    // A stop waits for the run to end, whatever its outcome; the waker learns the outcome.
    ended.setValue();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> MediaUploadCoordinator::cycle(UploadAccountScopeToken token)
{
    UploadAccountScope &scope = m_parts.scope;
    if (!scope.isCurrent(token))
        co_return;
    const QString owner = token.ownerUserId;
    if (m_parts.neighbours.scheduleRemoteCleanup)
        m_parts.neighbours.scheduleRemoteCleanup(owner);
    // Jobs waiting for storage are requeued from a free-space figure, which this platform does not give.
    QCoro::Task<bool> asking = m_parts.capabilities.hasUploadV2Queue();
    const bool speaksQueue = co_await std::move(asking);
    // The account may have changed while the probe was suspended, so the token is checked again
    // before the owner's jobs are touched.
    if (!scope.isCurrent(token))
        co_return;
    // A server that does not answer leaves the queued jobs unclaimed for as long as it is silent; their cards say
    // they wait for the connection rather than that the server has queued them.
    m_parts.transitions.noteQueuedJobsWaitingForConnection(owner, m_parts.capabilities.queueProbeFailed());
    if (!speaksQueue)
        co_return;

    UploadRunContext context { m_parts, m_activeCancelTokens };
    // A token of generation 4 claims nothing more once the scope has reached 5, even if the same
    // owner is active again.
    while (scope.generation() == token.generation) {
        const QString leaseOwner = newLeaseOwner(m_parts.clock.now(), m_parts.random);
        const std::optional<MediaUploadJobEntity> job = m_parts.transitions.claimNextRunnable(leaseOwner, owner);
        // An empty queue ends the cycle; a job stored later needs another wake.
        if (!job)
            co_return;
        QCoro::Task<void> running = runClaimedUpload(context, *job, token);
        co_await std::move(running);
        const std::optional<UploadAccountScopeToken> active = scope.captureActive();
        if (!active || active->ownerUserId != owner)
            co_return;
    }
}

std::vector<async::Future<void>> MediaUploadCoordinator::stopOwner(const QString &ownerUserId)
{
    // Cancelling only requests the end of a transfer; the futures returned below tell when the
    // work has really stopped.
    for (const auto &[mediaJobId, cancel] : m_activeCancelTokens) {
        if (!cancel.isCancelled())
            cancel.cancel(UploadCancelReason::accountEnded);
    }
    // Without a wanted owner, a further run already folded into the runner captures no token and
    // ends without a cycle.
    m_wantedOwner.reset();
    std::vector<async::Future<void>> running;
    if (m_currentRun)
        running.push_back(*m_currentRun);
    if (m_parts.neighbours.forgetOwner) {
        const std::vector<async::Future<void>> passes = m_parts.neighbours.forgetOwner(ownerUserId);
        running.insert(running.end(), passes.begin(), passes.end());
    }
    return running;
}

const state::ServiceProvider<MediaUploadCoordinator> mediaUploadCoordinatorProvider { QStringLiteral(
                                                                                          "mediaUploadCoordinator"),
    state::Lifetime::KeepAlive, requireInstalled<MediaUploadCoordinator>("the upload coordinator") };

} // namespace tavoni
