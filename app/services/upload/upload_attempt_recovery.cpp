/*
 * Reads what the server says about each waiting job's attempt and turns the answer into one change
 * of the local job. A request queues a pass; the pass picks candidates, reads them one after
 * another and hands each answer on to be completed, followed, rejected or restarted. One account
 * token taken at the start of the pass goes with every job and into every write, because each
 * await may span a sign-out. Failed reads and failed writes share one backoff per job, kept in
 * memory, which later passes consult before reading.
 */
#include "app/services/upload/upload_attempt_recovery.h"

#include "app/services/api/api_service.h"
#include "app/services/installed_service.h"
#include "app/services/upload/media_upload_job_recovery_transitions.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/recovered_upload_failure.h"
#include "app/services/upload/resume_action_required_upload.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_capabilities.h"
#include "app/services/upload/upload_failure_classifier.h"
#include "app/services/upload/upload_failure_readers.h"
#include "app/services/upload/upload_protocol.h"
#include "platform/time/clock.h"

#include <variant>

namespace tavoni {

namespace {

const QString uploadAttemptRecoveryTag = QStringLiteral("[UploadAttemptRecovery] ");

using Action = MediaUploadAttemptRecoveryAction;

/// What a read of the attempt came to.
enum class ReadOutcome { Answered, Gone, BackOff, Stop };

} // namespace

UploadAttemptRecovery::UploadAttemptRecovery(Parts parts, UploadAttemptRecoveryCallbacks callbacks)
    : m_parts(parts)
    , m_callbacks(std::move(callbacks))
    , m_queue([this](QString ownerUserId) { return runPass(std::move(ownerUserId)); }, uploadAttemptRecoveryTag)
{
}

QCoro::Task<void> UploadAttemptRecovery::request(QString ownerUserId)
{
    // An owner that is not active completes at once, with nothing queued.
    if (ownerUserId.isEmpty() || !m_parts.scope.capture(ownerUserId))
        co_return;
    QCoro::Task<void> queued = m_queue.request(ownerUserId);
    co_await std::move(queued);
}

void UploadAttemptRecovery::forget(const QString &ownerUserId)
{
    // Only the queue is touched: the backoff of the owner's jobs stays, so their waits go on if
    // the owner returns.
    m_queue.forget(ownerUserId);
}

std::optional<async::Future<void>> UploadAttemptRecovery::runner() const
{
    return m_queue.runner();
}

QCoro::Task<bool> UploadAttemptRecovery::resumeActionRequiredUpload(
    MediaJobActionRequiredReason expectedReason, QString mediaJobId, QString ownerUserId)
{
    // Runs outside the queue, so it can overlap a pass that is waiting on the server.
    QCoro::Task<bool> resume = tavoni::resumeActionRequiredUpload(
        { m_parts.scope, m_parts.transitions, m_parts.api, m_parts.clock }, expectedReason, mediaJobId, ownerUserId);
    co_return co_await std::move(resume);
}

std::optional<AttemptReadBackoff> UploadAttemptRecovery::backoffOf(const QString &mediaJobId) const
{
    // An entry whose wait has passed is still returned; it goes only when an answer was applied.
    const auto found = m_backoff.constFind(mediaJobId);
    if (found == m_backoff.cend())
        return std::nullopt;
    return *found;
}

QCoro::Task<void> UploadAttemptRecovery::runPass(QString ownerUserId)
{
    // Captured again although the request checked it, since the owner may have left while the pass
    // was queued.
    const std::optional<UploadAccountScopeToken> token = m_parts.scope.capture(ownerUserId);
    if (!token)
        co_return;
    const QList<MediaUploadAttemptRecoverySnapshot> candidates
        = m_parts.transitions.getAttemptRecoveryCandidates(ownerUserId);
    // Checked before the capabilities are asked, so an account with nothing to recover causes no
    // question.
    if (candidates.isEmpty())
        co_return;
    QCoro::Task<bool> probe = m_parts.capabilities.supportsAttemptRecovery();
    const bool supported = co_await std::move(probe);
    if (!supported)
        co_return;

    // Counts the jobs handed to `recoverJob`, failed reads included, but not those skipped for
    // their backoff. With five candidates of which the first two still wait, the third, fourth and
    // fifth are read.
    int read = 0;
    for (const MediaUploadAttemptRecoverySnapshot &candidate : candidates) {
        // Asked again for every candidate, because the previous recovery or the capability probe
        // may have waited through an account switch.
        if (read >= maxReadsPerPass || !m_parts.scope.isCurrent(*token))
            break;
        const auto backoff = m_backoff.constFind(candidate.mediaJobId);
        if (backoff != m_backoff.cend() && backoff->until > m_parts.clock.now())
            continue;
        QCoro::Task<void> recovery = recoverJob(candidate, *token);
        co_await std::move(recovery);
        ++read;
    }
}

// Works in two stages, reading and then applying, and catches what either throws, so one failing
// job does not keep the pass from reaching the next.
QCoro::Task<void> UploadAttemptRecovery::recoverJob(
    MediaUploadAttemptRecoverySnapshot snapshot, UploadAccountScopeToken token)
{
    ReadOutcome outcome = ReadOutcome::Answered;
    UploadAttemptAnswer answer;
    try {
        QCoro::Task<UploadAttemptAnswer> read = m_parts.api.getUploadAttempt(snapshot.processingAttemptId);
        answer = co_await std::move(read);
    } catch (const std::exception &error) {
        // An error that is no request failure says nothing about the attempt, so the job just
        // waits. For a request failure the account is checked before the 404, so an answer that
        // arrives after a switch neither restarts the job nor lengthens its wait.
        const http::RequestFailure *failure = uploadRequestFailureOf(error);
        if (!failure)
            outcome = ReadOutcome::BackOff;
        else if (!m_parts.scope.isCurrent(token))
            outcome = ReadOutcome::Stop;
        // Only a job the server never made a task of can have lost its attempt for good; for one with a task the
        // 404 says nothing certain, so it is only read again later.
        else if (failure->hasResponse() && failure->status() == 404 && !snapshot.hasKnownServerTask())
            outcome = ReadOutcome::Gone;
        else
            outcome = ReadOutcome::BackOff;
    } catch (...) {
        outcome = ReadOutcome::BackOff;
    }
    if (outcome == ReadOutcome::BackOff)
        backOff(snapshot.mediaJobId);
    // A successful read also needs this check: the account may have changed while it was under
    // way, and its answer is then dropped with the backoff unchanged.
    if (outcome == ReadOutcome::BackOff || outcome == ReadOutcome::Stop || !m_parts.scope.isCurrent(token))
        co_return;

    bool failed = false;
    try {
        if (outcome == ReadOutcome::Gone) {
            QCoro::Task<void> restarted = restart(snapshot, token);
            co_await std::move(restarted);
        } else {
            QCoro::Task<void> applied = applyAnswer(snapshot, answer, token);
            co_await std::move(applied);
            // Reached only when applying did not throw. If the read worked but the write failed,
            // the earlier failures stay and one more is added below.
            m_backoff.remove(snapshot.mediaJobId);
        }
    } catch (...) {
        failed = true;
    }
    if (failed)
        backOff(snapshot.mediaJobId);
}

void UploadAttemptRecovery::backOff(const QString &mediaJobId)
{
    // operator[] creates a missing entry with zero failures, so the first failure asks for the
    // delay of 1, the next for that of 2.
    AttemptReadBackoff &backoff = m_backoff[mediaJobId];
    backoff.failures += 1;
    backoff.until = m_parts.clock.now() + jobRetryDelay(backoff.failures);
}

// Each branch makes at most one change to the job. The task id and status go into the write up
// front; the session fields are added only where the job goes on with a session.
QCoro::Task<void> UploadAttemptRecovery::applyAnswer(
    MediaUploadAttemptRecoverySnapshot snapshot, UploadAttemptAnswer answer, UploadAccountScopeToken token)
{
    const AttemptVerdict verdict = readAttemptVerdict(answer);
    AttemptRecoveryVerdict write;
    write.accountToken = token;
    write.serverTaskId = verdict.taskId;
    write.serverStatus = verdict.taskStatus;

    switch (verdict.kind) {
    case AttemptVerdictKind::committed: {
        // Without a task id there is no lecture to keep the audio for, so the transfer, the file
        // and the job all stay as they are.
        if (!verdict.taskId || verdict.taskId->isEmpty())
            co_return;
        QCoro::Task<void> cancelled = m_callbacks.cancelTransportSession(snapshot);
        co_await std::move(cancelled);
        QCoro::Task<bool> preserve = m_callbacks.preserveLocalAudio(snapshot, *verdict.taskId);
        const bool preserved = co_await std::move(preserve);
        // Tried even when the audio was not kept: the job can still complete, and only the
        // deletion of its file is held back. The token travels in `write` because both awaits
        // above may outlast the account.
        const bool completed = m_parts.transitions.applyAttemptRecoveryIfCurrent(Action::Complete, snapshot, write);
        // The file goes only when the lecture has its audio and the job records the task; otherwise it is the one
        // copy left.
        if (preserved && completed) {
            QCoro::Task<void> deleted = m_callbacks.deleteSourceAfterSuccess(snapshot);
            co_await std::move(deleted);
        }
        co_return;
    }
    case AttemptVerdictKind::actionRequired: {
        QCoro::Task<void> rejected = applyRejection(snapshot, answer, token);
        co_await std::move(rejected);
        co_return;
    }
    case AttemptVerdictKind::finalizing:
    case AttemptVerdictKind::resumable:
        write.activeUploadId = verdict.activeUploadId;
        write.sessionGeneration = verdict.sessionGeneration;
        m_parts.transitions.applyAttemptRecoveryIfCurrent(
            verdict.kind == AttemptVerdictKind::finalizing ? Action::Finalizing : Action::Resume, snapshot, write);
        co_return;
    case AttemptVerdictKind::ended:
        // An ended attempt with any sign of failure is classified like a rejection, so its cause
        // decides what follows; one that ended without such a sign simply starts over.
        if (recoveredUploadRejection(answer) || verdict.failure || verdict.failed) {
            QCoro::Task<void> rejected = applyRejection(snapshot, answer, token);
            co_await std::move(rejected);
        } else {
            QCoro::Task<void> restarted = restart(snapshot, token);
            co_await std::move(restarted);
        }
        co_return;
    // Nothing is written, and the normal return clears the job's backoff, so a later pass may read
    // it again without a wait.
    case AttemptVerdictKind::unknown:
        co_return;
    }
}

QCoro::Task<void> UploadAttemptRecovery::applyRejection(
    MediaUploadAttemptRecoverySnapshot snapshot, UploadAttemptAnswer answer, UploadAccountScopeToken token)
{
    const AttemptVerdict verdict = readAttemptVerdict(answer);
    const UploadFailureDecision decision
        = classifyAttemptFailure(answer, isRecordingSource(readSourceKind(snapshot.sourceKind)));
    // The old transfer is dropped before the decision is written, so it is not left running beside
    // the session that replaces it.
    if (std::holds_alternative<RestartSessionDecision>(decision)) {
        QCoro::Task<void> cancelled = m_callbacks.cancelTransportSession(snapshot);
        co_await std::move(cancelled);
    }
    // Stopping for the user needs no file; anything that sends again does.
    const bool available
        = std::holds_alternative<ActionRequiredDecision>(decision) || m_callbacks.sourceExists(snapshot);
    applyRecoveredUploadFailure(m_parts.transitions, decision, available, snapshot, verdict, { .accountToken = token });
}

QCoro::Task<void> UploadAttemptRecovery::restart(
    MediaUploadAttemptRecoverySnapshot snapshot, UploadAccountScopeToken token)
{
    // Cancelling comes first, and the file is looked for only after that wait, so the choice rests
    // on what is there just before the write.
    QCoro::Task<void> cancelled = m_callbacks.cancelTransportSession(snapshot);
    co_await std::move(cancelled);
    // Without the file there is nothing to send again, so the job stops for the user instead of
    // restarting.
    const Action action = m_callbacks.sourceExists(snapshot) ? Action::Restart : Action::ActionRequired;
    m_parts.transitions.applyAttemptRecoveryIfCurrent(action, snapshot, { .accountToken = token });
}

const state::ServiceProvider<UploadAttemptRecovery> uploadAttemptRecoveryProvider { QStringLiteral(
                                                                                        "uploadAttemptRecovery"),
    state::Lifetime::KeepAlive, requireInstalled<UploadAttemptRecovery>("the upload attempt recovery") };

} // namespace tavoni
