/*
 * Takes an upload job through its run: claims the oldest due row under a 300 s lease, records
 * progress, and ends in completion, a timed retry, a stop for the user or a restart. Each claim
 * stores a fresh execution attempt id, which the run passes back with its later writes to tie them
 * to that claim. The processing attempt id is separate: it survives ordinary retries, and rows are
 * found by it when the server's task is observed. Methods that need the time read the clock once
 * before their transaction, so one write uses one instant. Two sweeps work on all rows of one
 * owner from outside a run.
 */
#include "app/services/upload/media_upload_job_transitions.h"

#include "app/core/retry_jitter.h"
#include "app/data/local_database.h"
#include "app/services/installed_service.h"
#include "app/services/upload/media_upload_ids.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/media_upload_job_writes.h"
#include "app/services/upload/upload_failure_decision.h"

#include <algorithm>
#include <vector>

namespace tavoni {

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;

namespace {

constexpr std::chrono::microseconds kLease = 300s;

// A job qualifies when it belongs to the owner, has its file, is not being deleted, is queued or
// abandoned, is due and is not leased. The due time applies to abandoned rows too.
bool isRunnable(const E &job, const QString &ownerUserId, time::Instant now)
{
    if (job.ownerUserId != ownerUserId || job.localState.value() != MediaJobLocalState::available
        || job.deletionState.value() != MediaJobDeletionState::none)
        return false;
    const bool queued = ledger::isInState(job, MediaJobUploadState::Waiting)
        || ledger::isInState(job, MediaJobUploadState::TransientFailed);
    // A locked job is taken over only from a run whose lease ran out; one without any lease is never taken.
    const bool abandoned
        = isLockedUploadState(job) && job.leaseOwner && job.leaseExpiresAt && *job.leaseExpiresAt < now;
    if (!queued && !abandoned)
        return false;
    // No due time means due now.
    if (job.nextAttemptAt && *job.nextAttemptAt > now)
        return false;
    // Any lease still running at this very microsecond keeps the job, even on a queued row.
    return !(job.leaseOwner && job.leaseExpiresAt && *job.leaseExpiresAt >= now);
}

// Keeps the completion display in step with the processing attempt. The order matters: a new
// attempt first clears the old values, then Finalizing marks completion as started, and only then
// is a server failure counted. One progress carrying both Finalizing and a failure therefore
// counts 1 on a fresh attempt.
void updateUploadPresentation(E &job, const MediaUploadProgress &progress)
{
    if (job.presentationAttemptId != job.processingAttemptId) {
        job.presentationAttemptId = job.processingAttemptId;
        job.completionStarted = false;
        job.completionServerFailures = 0;
        job.extractionProgress.reset();
    }
    if (progress.uploadState == MediaJobUploadState::Finalizing) {
        job.completionStarted = true;
    } else if (progress.presentationMissingChunks) {
        // Missing chunks send the upload back to sending, so completion counts as not started and
        // its failures begin again at 0. This is skipped when the same progress reports
        // Finalizing.
        job.completionStarted = false;
        job.completionServerFailures = 0;
    }
    if (progress.extractionProgress)
        job.extractionProgress = progress.extractionProgress;
    if (progress.presentationServerFailure && job.completionStarted == true)
        job.completionServerFailures = job.completionServerFailures.value_or(0) + 1;
}

// Raises the failure count first and derives the wait from the new value: a job with 2 failures
// becomes 3, whose backoff is 20 s, or up to 30 s with jitter. The lease is given up so that the
// row can be claimed as soon as it is due, without waiting for the lease to run out.
void applyTransientFailure(E &job, const QString &error, time::Instant now)
{
    const std::int64_t attempts = job.uploadAttemptCount + 1;
    job.uploadState = storedText(MediaJobUploadState::TransientFailed);
    job.actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
    job.uploadAttemptCount = attempts;
    job.nextAttemptAt = now + jobRetryDelay(attempts);
    job.lastError = error;
    ledger::clearLease(job);
}

} // namespace

MediaUploadJobTransitions::MediaUploadJobTransitions(
    time::Clock &clock, ids::RandomSource &random, AudioAssetStore &assets)
    : m_clock(clock)
    , m_random(random)
    , m_assets(assets)
{
}

// Selection and claim share one write transaction, so the row chosen is still runnable when the
// claim is written. Returns the row as stored, or nothing without an open database or a runnable
// job.
std::optional<E> MediaUploadJobTransitions::claimNextRunnable(const QString &leaseOwner, const QString &ownerUserId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return std::nullopt;
    const time::Instant now = m_clock.now();
    return database->writeTxn([&](db::WriteTxn &txn) -> std::optional<E> {
        const db::Collection<E> jobs = database->collection<E>();
        std::vector<E> runnable;
        for (E &job : jobs.query().findAll()) {
            if (isRunnable(job, ownerUserId, now))
                runnable.push_back(std::move(job));
        }
        if (runnable.empty())
            return std::nullopt;
        // Oldest creation time wins, and the id breaks ties, so the choice does not depend on
        // storage order.
        const auto oldest = std::min_element(runnable.begin(), runnable.end(), [](const E &a, const E &b) {
            return std::pair(a.createdAt.value(), a.id) < std::pair(b.createdAt.value(), b.id);
        });
        E claimed = *oldest;
        claimed.uploadState = storedText(MediaJobUploadState::Preparing);
        // A new id for each claim separates this run from an earlier one whose lease ran out: the
        // earlier run still passes its old id, which no longer equals the stored one.
        claimed.executionAttemptId = newExecutionAttemptId(now, m_random);
        claimed.leaseOwner = leaseOwner;
        claimed.leaseExpiresAt = now + kLease;
        // Removes what the last failure or the connection note left behind. The failure count
        // stays, so another failure continues the backoff instead of restarting it.
        claimed.lastError.reset();
        jobs.put(txn, claimed);
        return claimed;
    });
}

bool MediaUploadJobTransitions::renewLeaseIfHeld(
    const QString &executionAttemptId, const QString &leaseOwner, const QString &mediaJobId)
{
    const time::Instant now = m_clock.now();
    return ledger::changeFencedJob(executionAttemptId, mediaJobId, [&](E &job, db::WriteTxn &) {
        // The lease owner has to match besides the execution attempt id. A row whose lease owner
        // is gone or different is not extended.
        if (job.leaseOwner != leaseOwner)
            return false;
        job.leaseExpiresAt = now + kLease;
        return true;
    });
}

// Writes just the fields that the progress carries; an absent one leaves the stored value alone. A
// refused backward move drops the whole progress, chunk counts included, because the check comes
// before the first change.
bool MediaUploadJobTransitions::updateIfCurrent(
    const QString &executionAttemptId, const QString &mediaJobId, const MediaUploadProgress &progress)
{
    const time::Instant now = m_clock.now();
    return ledger::changeFencedJob(executionAttemptId, mediaJobId, [&](E &job, db::WriteTxn &) {
        // A late progress event must not reopen an outcome that a failure or completion already wrote.
        if (progress.uploadState
            && isBackwardUploadTransition(job.uploadState.value(), storedText(*progress.uploadState)))
            return false;
        updateUploadPresentation(job, progress);
        if (progress.uploadState)
            job.uploadState = storedText(*progress.uploadState);
        if (progress.actionRequiredReason)
            job.actionRequiredReason = storedText(*progress.actionRequiredReason);
        if (progress.serverUploadId)
            job.serverUploadId = progress.serverUploadId;
        if (progress.sessionGeneration)
            job.sessionGeneration = *progress.sessionGeneration;
        if (progress.uploadedChunks) {
            // Chunks that reached the server show the connection works again: the backoff starts over.
            if (*progress.uploadedChunks > job.uploadedChunks) {
                job.uploadAttemptCount = 0;
                job.nextAttemptAt.reset();
            }
            job.uploadedChunks = *progress.uploadedChunks;
        }
        if (progress.totalChunks)
            job.totalChunks = *progress.totalChunks;
        if (progress.lastError)
            job.lastError = progress.lastError;
        if (progress.duplicateExistingTaskId)
            job.duplicateExistingTaskId = progress.duplicateExistingTaskId;
        // Progress doubles as a sign of life: unless it gives the lease up, each accepted write
        // moves the end to 300 s from now.
        if (progress.clearLease)
            ledger::clearLease(job);
        else
            job.leaseExpiresAt = now + kLease;
        return true;
    });
}

// Creates the id only when none is stored, so repeated calls and later runs keep the same one. The
// answer stays empty when the fenced change never reaches the row.
std::optional<E> MediaUploadJobTransitions::ensureProcessingAttempt(
    const QString &executionAttemptId, const QString &mediaJobId)
{
    const time::Instant now = m_clock.now();
    std::optional<E> stored;
    ledger::changeFencedJob(executionAttemptId, mediaJobId, [&](E &job, db::WriteTxn &) {
        if (!job.processingAttemptId || job.processingAttemptId->isEmpty())
            job.processingAttemptId = newProcessingAttemptId(mediaJobId, now, m_random);
        stored = job;
        return true;
    });
    return stored;
}

// The asset is linked inside the transaction that completes the row, so the two changes belong to
// one write.
bool MediaUploadJobTransitions::markUploadCompletedIfCurrent(
    const QString &executionAttemptId, const QString &mediaJobId, const QString &serverTaskId)
{
    return ledger::changeFencedJob(executionAttemptId, mediaJobId, [&](E &job, db::WriteTxn &txn) {
        ledger::applyUploadCompleted(job, serverTaskId);
        ledger::linkCompletedAssetInTxn(m_assets, txn, job, serverTaskId);
        return true;
    });
}

// Takes no execution attempt id, so it completes the job whichever run last claimed it. Callers
// inside a run use markUploadCompletedIfCurrent to stay tied to their claim.
void MediaUploadJobTransitions::markUploadCompleted(const QString &mediaJobId, const QString &serverTaskId)
{
    ledger::changeJob(mediaJobId, [&](E &job, db::WriteTxn &txn) {
        ledger::applyUploadCompleted(job, serverTaskId);
        ledger::linkCompletedAssetInTxn(m_assets, txn, job, serverTaskId);
        return true;
    });
}

void MediaUploadJobTransitions::markTransientFailure(
    const QString &executionAttemptId, const QString &mediaJobId, const QString &error)
{
    const time::Instant now = m_clock.now();
    ledger::changeFencedJob(executionAttemptId, mediaJobId, [&](E &job, db::WriteTxn &) {
        // A failure reported late must not turn a finished upload back into one that is retried.
        if (ledger::isInState(job, MediaJobUploadState::Completed))
            return false;
        applyTransientFailure(job, error, now);
        return true;
    });
}

void MediaUploadJobTransitions::markTransientFailureWithRetryAfter(const QString &executionAttemptId,
    const QString &mediaJobId, const QString &error, std::chrono::microseconds retryAfter)
{
    const time::Instant now = m_clock.now();
    ledger::changeFencedJob(executionAttemptId, mediaJobId, [&](E &job, db::WriteTxn &) {
        if (ledger::isInState(job, MediaJobUploadState::Completed))
            return false;
        applyTransientFailure(job, error, now);
        // The later of the job's own backoff and the server's wish wins.
        const time::Instant serverDue = now + withRetryJitter(retryAfter);
        if (!job.nextAttemptAt || *job.nextAttemptAt < serverDue)
            job.nextAttemptAt = serverDue;
        return true;
    });
}

// Starts over under a new processing attempt, with the old session forgotten. A counted conflict
// raises the failures and uses the normal backoff, so 2 becomes 3 and waits 20 to 30 s. An
// uncounted one keeps the count and waits 1 to 1.5 s.
bool MediaUploadJobTransitions::restartAfterSessionConflictIfCurrent(
    bool counted, const QString &executionAttemptId, const QString &mediaJobId, const QString &error)
{
    const time::Instant now = m_clock.now();
    return ledger::changeFencedJob(executionAttemptId, mediaJobId, [&](E &job, db::WriteTxn &) {
        const std::int64_t attempts = job.uploadAttemptCount;
        // The new id also differs from the stored presentation attempt id, so the next progress
        // update clears the completion display of the old attempt.
        job.processingAttemptId = newProcessingAttemptId(mediaJobId, now, m_random);
        // Detaches the row from the run that hit the conflict: the id that run holds no longer
        // equals a stored one, and the next claim writes its own.
        job.executionAttemptId.reset();
        ledger::forgetServerSession(job);
        job.duplicateExistingTaskId.reset();
        job.uploadState = storedText(MediaJobUploadState::Waiting);
        job.actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
        job.uploadAttemptCount = counted ? attempts + 1 : attempts;
        ledger::clearLease(job);
        job.nextAttemptAt = counted ? now + jobRetryDelay(attempts + 1) : now + withRetryJitter(1s);
        job.lastError = error;
        return true;
    });
}

// Goes through updateIfCurrent, whose backward check cannot refuse it because actionRequired is
// itself a finished state. Clearing the lease in the same write frees the row for the user's
// decision at once.
void MediaUploadJobTransitions::markActionRequired(const QString &executionAttemptId, const QString &mediaJobId,
    const QString &error, MediaJobActionRequiredReason reason, const std::optional<QString> &duplicateExistingTaskId)
{
    updateIfCurrent(executionAttemptId, mediaJobId,
        { .uploadState = MediaJobUploadState::ActionRequired,
            .actionRequiredReason = reason,
            .lastError = error,
            .duplicateExistingTaskId = duplicateExistingTaskId,
            .clearLease = true });
}

// Settles rows from a task seen on the server. A status of processing completes a row without a
// live lease, but under a live lease only the task id and state are recorded. Failed and canceled
// complete the row in both cases, since the upload has nothing left to send.
void MediaUploadJobTransitions::reconcileObservedServerTask(
    const QString &processingAttemptId, const QString &status, const QString &serverTaskId)
{
    // An empty id names no attempt and must not be used to look up rows.
    if (processingAttemptId.isEmpty())
        return;
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    const time::Instant now = m_clock.now();
    const std::optional<MediaJobServerState> state = serverStateFromStatus(status);
    const bool handedOff = state && handedOffServerStates().contains(*state);
    const bool endedOnServer = state == MediaJobServerState::Failed || state == MediaJobServerState::Canceled;
    database->writeTxn([&](db::WriteTxn &txn) {
        const db::Collection<E> jobs = database->collection<E>();
        std::vector<E> rows
            = jobs.query().where(MediaUploadJobQueries::processingAttemptIdEqualTo(processingAttemptId)).findAll();
        // Rows being discarded leave only this list, not the storage; they are then missing from
        // the final write and stay untouched.
        std::erase_if(rows, [](const E &job) { return hasLocalDeletionIntent(job); });
        for (E &job : rows) {
            // Keeps the first sighting, so repeated observations do not move the time.
            if (!job.serverSightedAt)
                job.serverSightedAt = now;
            // A run that still holds the job completes it itself, unless the server already gave the task up:
            // then no run can finish it any more.
            if (!handedOff || (!endedOnServer && hasLiveUploadLease(job, now))) {
                job.serverTaskId = serverTaskId;
                // An unknown status still records the task id but leaves the last known server
                // state in place.
                if (state)
                    job.serverState = storedText(*state);
                continue;
            }
            ledger::linkCompletedAssetInTxn(m_assets, txn, job, serverTaskId);
            ledger::applyUploadCompleted(job, serverTaskId, *state);
        }
        jobs.putAll(txn, rows);
    });
}

// Hands the owner's leased, locked jobs back to the queue, whether or not the lease has run out.
// Failure count, due time and processing attempt stay, so a later run continues the same attempt.
int MediaUploadJobTransitions::releaseLeasesForOwner(
    const QString &ownerUserId, const std::function<bool()> &shouldContinue)
{
    if (ownerUserId.isEmpty())
        return 0;
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return 0;
    return database->writeTxn([&](db::WriteTxn &txn) {
        if (!shouldContinue())
            return 0;
        const db::Collection<E> jobs = database->collection<E>();
        int handedBack = 0;
        for (E &job : jobs.query().findAll()) {
            // Stopping here ends the loop without undoing it: rows already put stay part of the
            // transaction, and the returned number counts exactly those.
            if (!shouldContinue())
                break;
            if (job.ownerUserId != ownerUserId || !job.leaseOwner || !isLockedUploadState(job))
                continue;
            job.uploadState = storedText(MediaJobUploadState::Waiting);
            // Without this the former run would still hold a matching id and could go on writing
            // to a job that is queued again.
            job.executionAttemptId.reset();
            ledger::clearLease(job);
            jobs.put(txn, job);
            ++handedBack;
        }
        return handedBack;
    });
}

// Adds or removes the connection note on waiting jobs and returns how many rows changed. Repeating
// a call changes nothing: a row that already has the note is no longer blank, and one without it
// has nothing to remove.
int MediaUploadJobTransitions::noteQueuedJobsWaitingForConnection(const QString &ownerUserId, bool unreachable)
{
    if (ownerUserId.isEmpty())
        return 0;
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return 0;
    // The note is recognised later by its exact text, so setting and removing have to use the same
    // message.
    const QString waitNote = uploadDecisions::connection().message;
    const time::Instant now = m_clock.now();
    return database->writeTxn([&](db::WriteTxn &txn) {
        const db::Collection<E> jobs = database->collection<E>();
        std::vector<E> changed;
        for (E &job : jobs.query().findAll()) {
            if (job.ownerUserId != ownerUserId || !ledger::isInState(job, MediaJobUploadState::Waiting)
                || job.localState.value() != MediaJobLocalState::available || hasLocalDeletionIntent(job)
                || hasLiveUploadLease(job, now))
                continue;
            const bool blank = !job.lastError || job.lastError->trimmed().isEmpty();
            // Only the note this puts there is taken off: a queued job's own word (a session being prepared again)
            // stays.
            if (unreachable && blank)
                job.lastError = waitNote;
            else if (!unreachable && job.lastError == waitNote)
                job.lastError.reset();
            else
                continue;
            changed.push_back(std::move(job));
        }
        if (!changed.empty())
            jobs.putAll(txn, changed);
        return int(changed.size());
    });
}

const state::ServiceProvider<MediaUploadJobTransitions> mediaUploadJobTransitionsProvider {
    QStringLiteral("mediaUploadJobTransitions"), state::Lifetime::KeepAlive,
    requireInstalled<MediaUploadJobTransitions>("the upload job transitions")
};

} // namespace tavoni
