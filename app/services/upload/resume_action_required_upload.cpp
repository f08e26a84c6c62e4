/*
 * Tries to get an upload job going again that waits for the user. resumeActionRequiredUpload
 * checks the job, then either starts new processing or hands a copy of the job's values to Resume.
 * Resume::run asks the server where the attempt stands and ends in a ledger write through apply or
 * followFinalizing, in a request to resume the finalization, or in no change. The job or the
 * account can change during an await, so stillCurrent or the account token is checked between an
 * answer and the write that follows from it.
 */
#include "app/services/upload/resume_action_required_upload.h"

#include "app/data/local_database.h"
#include "app/services/api/api_service.h"
#include "app/services/upload/media_upload_job_recovery_transitions.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/media_upload_job_writes.h"
#include "app/services/upload/recovered_upload_failure.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_failure_classifier.h"
#include "app/services/upload/upload_failure_readers.h"
#include "app/services/upload/upload_ledger_error.h"
#include "app/services/upload/upload_protocol.h"
#include "platform/time/clock.h"

#include <variant>

namespace tavoni {

namespace {

using E = MediaUploadJobEntity;
using Action = MediaUploadAttemptRecoveryAction;

// Reads afresh on each call. With no database open the job counts as gone, and the callers stop
// without writing.
std::optional<E> readJob(const QString &mediaJobId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return std::nullopt;
    return ledger::readJob(database->collection<E>(), mediaJobId);
}

// True when the server still reports the very stop the user is trying to clear; another reason has
// to be stored instead.
bool isExpectedStop(const UploadFailureDecision &decision, MediaJobActionRequiredReason expected)
{
    const auto *stop = std::get_if<ActionRequiredDecision>(&decision);
    return stop && stop->reason == expected;
}

/// An HTTP failure that came with a status, or 0.
int answeredStatus(const std::exception &error)
{
    const http::RequestFailure *failure = uploadRequestFailureOf(error);
    return failure && failure->hasResponse() ? failure->status() : 0;
}

/// One resume of one job, from the checks before the first request to the last write.
class Resume
{
public:
    Resume(ActionRequiredResumeParts parts, MediaJobActionRequiredReason expected, UploadAccountScopeToken token,
        const E &job)
        : m_parts(parts)
        , m_expected(expected)
        , m_token(std::move(token))
        , m_available(job.localState.value() == MediaJobLocalState::available)
        , m_recording(isRecordingSource(readSourceKind(job.sourceKind.value())))
    {
        // The values as they were before the first request: stillCurrent compares the row with
        // them, and the ledger transitions receive them as their fence. A missing processing
        // attempt becomes an empty string here and in stillCurrent alike, so the two compare
        // equal.
        m_snapshot = { .mediaJobId = job.mediaJobId.value(),
            .ownerUserId = job.ownerUserId.value(),
            .sourceKind = job.sourceKind.value(),
            .localPath = job.localPath.value(),
            .uploadState = job.uploadState.value(),
            .originalFilename = job.originalFilename,
            .processingAttemptId = job.processingAttemptId.value_or(QString()),
            .executionAttemptId = job.executionAttemptId,
            .serverUploadId = job.serverUploadId,
            .sessionGeneration = job.sessionGeneration,
            .serverTaskId = job.serverTaskId };
    }

    QCoro::Task<bool> run()
    {
        UploadAttemptAnswer answer;
        bool readFailed = false;
        int failedStatus = 0;
        try {
            QCoro::Task<UploadAttemptAnswer> read = m_parts.api.getUploadAttempt(m_snapshot.processingAttemptId);
            answer = co_await std::move(read);
        } catch (const std::exception &error) {
            readFailed = true;
            // -1 marks an error that is no request failure, and 0 a request without a response.
            // Neither equals 404, so both end below without a write.
            failedStatus = uploadRequestFailureOf(error) ? answeredStatus(error) : -1;
        }
        if (readFailed) {
            // The attempt is gone on the server: a fresh session of the same file, not counted as a failure.
            if (failedStatus == 404 && m_available && stillCurrent())
                co_return apply(uploadDecisions::sessionRestart(), std::nullopt);
            co_return false;
        }
        // The answer describes the attempt as it was asked for; if the job has changed during the
        // wait, the answer is dropped.
        if (!stillCurrent())
            co_return false;

        const AttemptVerdict verdict = readAttemptVerdict(answer);
        switch (verdict.kind) {
        // The server already has what it needs in both cases, so the job follows its task without
        // asking for the local file.
        case AttemptVerdictKind::committed:
        case AttemptVerdictKind::finalizing:
            co_return followFinalizing(verdict);
        case AttemptVerdictKind::actionRequired: {
            const UploadFailureDecision decision = classifyAttemptFailure(answer, m_recording);
            // The ledger takes the server's present decision in place of the old reason. If that
            // is another stop, apply answers false and the job goes on waiting for the user.
            if (!isExpectedStop(decision, m_expected))
                co_return apply(decision, verdict);
            // This attempt cannot go on, so the file has to be sent in a new session. Without the
            // file apply is not reached and the ledger stays untouched.
            if (!verdict.canResume)
                co_return m_available &&apply(uploadDecisions::sessionRestart(), verdict);
            // resumeFinalization dereferences all three without a check of its own.
            if (!verdict.activeUploadId || !verdict.sessionGeneration || !verdict.blockRevision)
                co_return false;
            QCoro::Task<bool> resumed = resumeFinalization(verdict);
            co_return co_await std::move(resumed);
        }
        case AttemptVerdictKind::ended:
            if (verdict.failed) {
                const UploadFailureDecision decision = classifyAttemptFailure(answer, m_recording);
                // Storing the same stop again would leave the user where they were. With no active
                // session left and the file at hand, a new session is started instead.
                if (!verdict.activeUploadId && m_available && isExpectedStop(decision, m_expected))
                    co_return apply(uploadDecisions::sessionRestart(), verdict);
                co_return apply(decision, verdict);
            }
            // Ended without a failure: nothing remains to be resumed, so only a new session with
            // the file helps.
            co_return m_available &&apply(uploadDecisions::sessionRestart(), verdict);
        case AttemptVerdictKind::resumable:
            co_return apply(uploadDecisions::connection(), verdict);
        case AttemptVerdictKind::unknown:
            // Nothing is written, so the job keeps its reason and the user can try again.
            co_return false;
        }
        // Reached only by a value outside the cases above, as the switch has no default.
        co_return false;
    }

private:
    /// The job is still what the resume read: same account, attempt, session and task, still waiting for the
    /// expected reason, not being deleted and not held by a run.
    bool stillCurrent() const
    {
        const std::optional<E> job = readJob(m_snapshot.mediaJobId);
        return job && m_parts.scope.isCurrent(m_token) && job->ownerUserId.value() == m_snapshot.ownerUserId
            && job->uploadState.value() == m_snapshot.uploadState
            && job->actionRequiredReason.value() == storedText(m_expected)
            && job->processingAttemptId.value_or(QString()) == m_snapshot.processingAttemptId
            && job->executionAttemptId == m_snapshot.executionAttemptId
            && job->serverUploadId == m_snapshot.serverUploadId
            && job->sessionGeneration == m_snapshot.sessionGeneration && job->serverTaskId == m_snapshot.serverTaskId
            && job->deletionState.value() == MediaJobDeletionState::none
            && !hasLiveUploadLease(*job, m_parts.clock.now());
    }

    /// Writes the decision; true only when the job goes back to the queue with its file.
    bool apply(const UploadFailureDecision &decision, const std::optional<AttemptVerdict> &verdict)
    {
        // The token and the expected reason go along although they were checked before: that check
        // and this write are separate steps, and the job could change between them.
        const bool applied = applyRecoveredUploadFailure(m_parts.transitions, decision, m_available, m_snapshot,
            verdict, { .accountToken = m_token, .expectedActionRequiredReason = m_expected });
        // A stored stop is a successful write, yet the job still waits for the user, so the answer
        // is false. Without the file a retry or restart was stored as ActionRequired as well,
        // which is why m_available decides the rest.
        if (!applied || std::holds_alternative<ActionRequiredDecision>(decision))
            return false;
        return m_available;
    }

    // The session and the task come from the verdict alone, with no fallback to the snapshot as in
    // applyRecoveredUploadFailure.
    bool followFinalizing(const AttemptVerdict &verdict)
    {
        return m_parts.transitions.applyAttemptRecoveryIfCurrent(Action::Finalizing, m_snapshot,
            { .accountToken = m_token,
                .activeUploadId = verdict.activeUploadId,
                .expectedActionRequiredReason = m_expected,
                .serverTaskId = verdict.taskId,
                .sessionGeneration = verdict.sessionGeneration });
    }

    // The verdict is taken by value, so the coroutine keeps its own copy while it is suspended.
    QCoro::Task<bool> resumeFinalization(AttemptVerdict verdict)
    {
        UploadResumeAnswer resumed;
        bool failed = false;
        int failedStatus = 0;
        std::optional<UploadFailureDecision> refusal;
        try {
            QCoro::Task<UploadResumeAnswer> resume = m_parts.api.resumeUploadFinalization(*verdict.blockRevision,
                m_snapshot.processingAttemptId, *verdict.sessionGeneration, *verdict.activeUploadId);
            resumed = co_await std::move(resume);
        } catch (const std::exception &error) {
            // co_await is not allowed inside a catch handler, so the handler only records the
            // outcome and the follow-up request is made after it.
            failed = true;
            if (uploadRequestFailureOf(error)) {
                failedStatus = answeredStatus(error);
                refusal = classifyUploadFailure(error, m_recording);
            }
        }
        if (failed) {
            // An error that is no request failure leaves `refusal` empty and says nothing about
            // the attempt, so the job stays as it is.
            if (!refusal || !stillCurrent())
                co_return false;
            // Someone else moved the attempt on (another device, the server's own retry): read where it stands.
            if (failedStatus == 404 || failedStatus == 409) {
                QCoro::Task<bool> reconciled = reconcile();
                co_return co_await std::move(reconciled);
            }
            // Only a refusal that needs the user is stored. After a passing failure the job keeps
            // its present reason and can be resumed again.
            if (std::holds_alternative<ActionRequiredDecision>(*refusal))
                apply(*refusal, verdict);
            co_return false;
        }
        // Just the account is checked here; the attempt, the session and the expected reason are
        // handed to the transition with the write.
        if (!resumed.accepted || !m_parts.scope.isCurrent(m_token))
            co_return false;
        co_return followFinalizing(verdict);
    }

    // Reads the attempt once more and neither resumes nor restarts it, so a conflict cannot lead
    // to a loop of requests.
    QCoro::Task<bool> reconcile()
    {
        UploadAttemptAnswer answer;
        try {
            QCoro::Task<UploadAttemptAnswer> read
                = m_parts.api.getUploadAttempt(m_snapshot.processingAttemptId, std::nullopt, false);
            answer = co_await std::move(read);
        } catch (const std::exception &) {
            co_return false;
        }
        if (!stillCurrent())
            co_return false;
        const AttemptVerdict verdict = readAttemptVerdict(answer);
        if (verdict.kind == AttemptVerdictKind::committed || verdict.kind == AttemptVerdictKind::finalizing)
            co_return followFinalizing(verdict);
        // A new stop is stored so that the job shows the current reason, but the result stays
        // false because the upload has not gone on.
        if (verdict.kind == AttemptVerdictKind::actionRequired || verdict.failed) {
            const UploadFailureDecision decision = classifyAttemptFailure(answer, m_recording);
            if (std::holds_alternative<ActionRequiredDecision>(decision))
                apply(decision, verdict);
        }
        co_return false;
    }

    ActionRequiredResumeParts m_parts;
    // The reason this resume is meant to clear: the server's stop is compared with it, and the
    // ledger writes require the job to still have it.
    MediaJobActionRequiredReason m_expected;
    UploadAccountScopeToken m_token;
    MediaUploadAttemptRecoverySnapshot m_snapshot;
    // Whether the local file was available when the job was read; without it no retry or restart
    // is queued.
    bool m_available;
    bool m_recording;
};

} // namespace

QCoro::Task<bool> resumeActionRequiredUpload(ActionRequiredResumeParts parts,
    MediaJobActionRequiredReason expectedReason, QString mediaJobId, QString ownerUserId)
{
    // Captured before the job is read, so an account switch from here on shows up in the later
    // isCurrent checks.
    const std::optional<UploadAccountScopeToken> token = parts.scope.capture(ownerUserId);
    if (!token)
        co_return false;
    const std::optional<E> job = readJob(mediaJobId);
    // Rules out a job that a run holds, that is being deleted or that stopped for another reason,
    // before any request is sent.
    if (!job || job->ownerUserId.value() != ownerUserId || !ledger::isInState(*job, MediaJobUploadState::ActionRequired)
        || job->actionRequiredReason.value() != storedText(expectedReason)
        || job->deletionState.value() != MediaJobDeletionState::none || hasLiveUploadLease(*job, parts.clock.now())
        || !parts.scope.isCurrent(*token))
        co_return false;

    try {
        // Without an attempt id and an upload id there is nothing to ask the server about, so the
        // job is retried as new processing and keeps its forceReprocess setting.
        if (!job->processingAttemptId || job->processingAttemptId->isEmpty() || !job->serverUploadId
            || job->serverUploadId->isEmpty()) {
            co_return parts.transitions.retryAsNewProcessing(mediaJobId,
                { .accountToken = token, .expectedReason = expectedReason, .forceReprocess = job->forceReprocess });
        }
        Resume resume(parts, expectedReason, *token, *job);
        // Awaited inside this block because run works on the members of `resume`, which must live
        // until it finishes, and so that a ledger error thrown in it reaches the handler below.
        QCoro::Task<bool> resumed = resume.run();
        co_return co_await std::move(resumed);
    } catch (const UploadLedgerStateError &) {
        // A ledger state error counts as "not resumed", like a failed check; errors of other types
        // go on to the caller.
        co_return false;
    }
}

} // namespace tavoni
