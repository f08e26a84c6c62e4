/*
 * Puts stopped upload jobs back on the road, or hands them to the user with a reason. Work that
 * waits for something outside the ledger is split in two: getAttemptRecoveryCandidates and
 * holdForUserDecision hand out what they saw, and applyAttemptRecoveryIfCurrent and
 * releaseUserDecisionHoldFor later write only if the row still agrees with it. In between, no
 * transaction is open and a run or the user may move the job on, in which case the newer state
 * stands. A job put back to Waiting gives up its lease in the same write.
 */
#include "app/services/upload/media_upload_job_recovery_transitions.h"

#include "app/data/local_database.h"
#include "app/services/installed_service.h"
#include "app/services/upload/media_upload_ids.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/media_upload_job_writes.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_ledger_error.h"

#include <vector>

namespace tavoni {

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;

namespace {

/// Room kept free beside twice the rest of the file, so a requeued job does not fill the disk at once.
constexpr std::int64_t kStorageMarginBytes = 20 * 1024 * 1024;
// If the hold is never released, for example because the app closes during the dialog, this time
// simply passes and the job is due again.
constexpr std::chrono::microseconds kHoldLength = 300s;

// Cuts a time down to the precision the hold is compared in. Applying it again changes nothing, so
// a held time read back from storage still equals the one handed out.
time::Instant wholeMillis(time::Instant t)
{
    return time::Instant::fromMillis(t.millis());
}

// Answers none for a blank title, which callers take as no change, so an emptied title field does
// not wipe the stored title.
std::optional<QString> trimmedTitle(const std::optional<QString> &title)
{
    if (!title || title->trimmed().isEmpty())
        return std::nullopt;
    return title->trimmed();
}

bool fitsIntoFreeSpace(const E &job, std::int64_t freeBytes)
{
    // A job without a chunk count is measured by its whole file, which also avoids a division by
    // zero. Otherwise a 100 MiB file with 4 of 10 chunks uploaded has 100 * 6 / 10 = 60 MiB left.
    const std::int64_t remaining = job.totalChunks < 1
        ? job.fileSizeBytes
        : job.fileSizeBytes * (job.totalChunks - job.uploadedChunks) / job.totalChunks;
    // With 60 MiB left, the job needs more than 2 * 60 + 20 = 140 MiB free; exactly 140 MiB is not
    // enough.
    return freeBytes > 2 * remaining + kStorageMarginBytes;
}

// Tells whether the job is still in the same attempt, claim and session as when it was first read.
// A change of title or due time does not count.
bool hasSameAttempt(const E &job, const E &before)
{
    return job.processingAttemptId == before.processingAttemptId && job.executionAttemptId == before.executionAttemptId
        && job.serverUploadId == before.serverUploadId && job.sessionGeneration == before.sessionGeneration;
}

// Any difference in these fields means the backend's answer was about an earlier condition of the
// job. Title, due time and last error are not compared, so changing them does not void a recovery.
bool matchesSnapshot(const E &job, const MediaUploadAttemptRecoverySnapshot &snapshot)
{
    return job.ownerUserId == snapshot.ownerUserId && job.processingAttemptId == snapshot.processingAttemptId
        && job.uploadState.value() == snapshot.uploadState && job.executionAttemptId == snapshot.executionAttemptId
        && job.serverUploadId == snapshot.serverUploadId && job.sessionGeneration == snapshot.sessionGeneration
        && job.serverTaskId == snapshot.serverTaskId;
}

/// The job handed back to the queue or to the user with no run holding it and nothing pending.
void endRun(E &job)
{
    job.executionAttemptId.reset();
    ledger::clearLease(job);
    job.lastError.reset();
}

/// A fresh start: no attempt, no session, no server task.
void forgetServerSide(E &job)
{
    // processingAttemptId is left to the caller, because a restart replaces it with a new one
    // while the other callers drop it.
    job.executionAttemptId.reset();
    job.duplicateExistingTaskId.reset();
    ledger::forgetServerSession(job);
}

} // namespace

MediaUploadJobRecoveryTransitions::MediaUploadJobRecoveryTransitions(
    time::Clock &clock, ids::RandomSource &random, UploadAccountScope &scope, AudioAssetStore &assets)
    : m_clock(clock)
    , m_random(random)
    , m_scope(scope)
    , m_assets(assets)
{
}

void MediaUploadJobRecoveryTransitions::requeueStorageRequired(const QString &ownerUserId, const StorageRequeue &which)
{
    // One of the two selectors has to be given, since without either there is nothing to choose
    // jobs by.
    if (ownerUserId.isEmpty() || (!which.freeBytes && !which.onlyMediaJobId))
        return;
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    database->writeTxn([&](db::WriteTxn &txn) {
        const db::Collection<E> jobs = database->collection<E>();
        std::vector<E> requeued;
        for (E &job : jobs.query().findAll()) {
            if (job.ownerUserId != ownerUserId || !ledger::isInState(job, MediaJobUploadState::ActionRequired)
                || job.actionRequiredReason.value() != storedText(MediaJobActionRequiredReason::StorageRequired)
                || job.localState.value() != MediaJobLocalState::available || hasLocalDeletionIntent(job))
                continue;
            // A named job is taken without looking at the free space, even when that is given as
            // well; the space decides only when no job is named.
            const bool chosen = which.onlyMediaJobId ? job.mediaJobId.value() == *which.onlyMediaJobId
                                                     : fitsIntoFreeSpace(job, *which.freeBytes);
            if (!chosen)
                continue;
            job.uploadState = storedText(MediaJobUploadState::Waiting);
            job.actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
            job.lastError.reset();
            job.nextAttemptAt.reset();
            ledger::clearLease(job);
            requeued.push_back(std::move(job));
        }
        // The changed rows are written together in the transaction that read them, so no other
        // write can come between the check and the change.
        jobs.putAll(txn, requeued);
    });
}

bool MediaUploadJobRecoveryTransitions::retryAsNewProcessing(
    const QString &mediaJobId, const RetryAsNewProcessing &retry)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return false;
    const time::Instant now = m_clock.now();
    const db::Collection<E> jobs = database->collection<E>();
    // Run twice, on a first read and again inside the write transaction, because the account, the
    // lease or the job's state may change in between.
    const auto eligible = [&](const std::optional<E> &job) {
        if (!job)
            return false;
        if (retry.accountToken
            && (!m_scope.isCurrent(*retry.accountToken) || job->ownerUserId != retry.accountToken->ownerUserId))
            return false;
        // Without an expected reason the state, deletion, file and lease checks below do not
        // apply, and the account check is all that is asked of the job.
        if (!retry.expectedReason)
            return true;
        return ledger::isInState(*job, MediaJobUploadState::ActionRequired)
            && job->actionRequiredReason.value() == storedText(*retry.expectedReason)
            && job->deletionState.value() == MediaJobDeletionState::none
            && job->localState.value() == MediaJobLocalState::available && !hasLiveUploadLease(*job, now);
    };
    // Kept for comparison: the retry was decided on this attempt and must not be applied to a
    // later one.
    const std::optional<E> first = ledger::readJob(jobs, mediaJobId);
    if (!eligible(first))
        return false;
    // Here a background transfer of the old session would be cancelled; this platform keeps none.
    return database->writeTxn([&](db::WriteTxn &txn) {
        std::optional<E> job = ledger::readJob(jobs, mediaJobId);
        if (!eligible(job))
            return false;
        // Raised as an error and not answered with false, so the caller can tell that another
        // transfer has started from a job that merely does not qualify. Nothing has been written
        // at this point.
        if (!hasSameAttempt(*job, *first))
            throw UploadLedgerStateError(QStringLiteral("이미 다른 전송이 시작됐습니다."));
        if (const std::optional<QString> title = trimmedTitle(retry.title))
            job->title = title;
        if (retry.pendingFolderId)
            job->pendingFolderId = *retry.pendingFolderId;
        const QString &deletion = job->deletionState.value();
        // The branches also differ in the due time and the retry count. With a cancel still owed,
        // both go on serving the clean-up's backoff; a fresh start clears the time and counts from
        // 0.
        if (deletion == MediaJobDeletionState::remoteCleanupPending
            || deletion == MediaJobDeletionState::deleteRequested) {
            // The old session is still to be cancelled by the clean-up, which finds it through these fields.
            endRun(*job);
        } else {
            forgetServerSide(*job);
            job->processingAttemptId.reset();
            job->uploadAttemptCount = 0;
            job->nextAttemptAt.reset();
            endRun(*job);
        }
        job->uploadState = storedText(MediaJobUploadState::Waiting);
        job->actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
        job->forceReprocess = retry.forceReprocess;
        jobs.put(txn, *job);
        return true;
    });
}

bool MediaUploadJobRecoveryTransitions::applyAttemptRecoveryIfCurrent(MediaUploadAttemptRecoveryAction action,
    const MediaUploadAttemptRecoverySnapshot &snapshot, const AttemptRecoveryVerdict &verdict)
{
    const time::Instant now = m_clock.now();
    // Empty for an absent or unknown status, so each action below chooses its own fallback: Queued
    // for Complete and Uploading for Resume.
    const std::optional<MediaJobServerState> state
        = verdict.serverStatus ? serverStateFromStatus(*verdict.serverStatus) : std::nullopt;
    return ledger::changeJob(snapshot.mediaJobId, [&](E &job, db::WriteTxn &txn) {
        // Checked inside the transaction, as the account may have been switched while the backend
        // was being asked.
        if (verdict.accountToken && !m_scope.isCurrent(*verdict.accountToken))
            return false;
        if (verdict.expectedActionRequiredReason
            && job.actionRequiredReason.value() != storedText(*verdict.expectedActionRequiredReason))
            return false;
        // A run that claimed the job since the snapshot shows in its execution id or its live
        // lease, and its progress must not be overwritten by an older answer.
        if (!matchesSnapshot(job, snapshot) || job.deletionState.value() != MediaJobDeletionState::none
            || hasLiveUploadLease(job, now))
            return false;
        // A value missing from the verdict means the backend did not mention it, so the stored one
        // stays.
        const auto keepOrTake = [&] {
            if (verdict.sessionGeneration)
                job.sessionGeneration = *verdict.sessionGeneration;
            if (verdict.serverTaskId)
                job.serverTaskId = verdict.serverTaskId;
        };
        switch (action) {
        case MediaUploadAttemptRecoveryAction::Complete: {
            // Completion without a task id would leave a finished job that points to no task, so
            // the row is left unchanged.
            if (!verdict.serverTaskId || verdict.serverTaskId->isEmpty())
                return false;
            // Shares the transaction with the row, so the asset's link and the job's completion
            // are stored together or not at all.
            ledger::linkCompletedAssetInTxn(m_assets, txn, job, *verdict.serverTaskId);
            ledger::applyUploadCompleted(job, *verdict.serverTaskId, state.value_or(MediaJobServerState::Queued));
            // Without an attempt id, getAttemptRecoveryCandidates passes the job over from now on.
            job.processingAttemptId.reset();
            break;
        }
        case MediaUploadAttemptRecoveryAction::Resume:
            // Taken even when absent: a resume without an active session drops the stored one,
            // whereas Finalizing below keeps it. The attempt id stays in both cases.
            job.serverUploadId = verdict.activeUploadId;
            keepOrTake();
            job.serverState = storedText(state.value_or(MediaJobServerState::Uploading));
            job.uploadState = storedText(MediaJobUploadState::Waiting);
            job.actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
            endRun(job);
            // A retryAfter of 30 s at 12:00:00 makes the job due at 12:00:30. Without one no due
            // time is set, and an older backoff does not linger.
            job.nextAttemptAt = verdict.retryAfter ? std::optional(now + *verdict.retryAfter) : std::nullopt;
            break;
        case MediaUploadAttemptRecoveryAction::Finalizing:
            if (verdict.activeUploadId)
                job.serverUploadId = verdict.activeUploadId;
            keepOrTake();
            job.serverState = storedText(MediaJobServerState::Finalizing);
            job.uploadState = storedText(MediaJobUploadState::Finalizing);
            job.actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
            endRun(job);
            job.nextAttemptAt.reset();
            break;
        case MediaUploadAttemptRecoveryAction::Restart:
        case MediaUploadAttemptRecoveryAction::ActionRequired:
            // A rejection outweighs the action, so even a Restart ends with the user when a reason
            // is given. What is known of the session is kept here, unlike in the two branches
            // below.
            if (verdict.rejectionReason) {
                if (verdict.activeUploadId)
                    job.serverUploadId = verdict.activeUploadId;
                keepOrTake();
                job.uploadState = storedText(MediaJobUploadState::ActionRequired);
                job.actionRequiredReason = storedText(*verdict.rejectionReason);
                endRun(job);
                // Has to follow endRun, which clears lastError and would wipe the message.
                job.lastError = verdict.rejectionMessage;
                job.nextAttemptAt.reset();
            } else if (action == MediaUploadAttemptRecoveryAction::Restart) {
                forgetServerSide(job);
                // The restart gets its own attempt id, so the backend does not take the new upload
                // for a continuation of the one just forgotten.
                job.processingAttemptId = newProcessingAttemptId(job.mediaJobId.value(), now, m_random);
                job.uploadState = storedText(MediaJobUploadState::Waiting);
                job.actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
                endRun(job);
                job.nextAttemptAt.reset();
            } else {
                forgetServerSide(job);
                job.processingAttemptId.reset();
                job.uploadState = storedText(MediaJobUploadState::ActionRequired);
                // Besides the reason shown to the user, this makes retryAsNewProcessing refuse the
                // job whenever an expected reason is given, since there is no file left to send.
                job.localState = QString(MediaJobLocalState::missing);
                job.actionRequiredReason = storedText(MediaJobActionRequiredReason::FileMissing);
                endRun(job);
                job.lastError = QStringLiteral("로컬 원본 파일을 찾지 못했어요.");
                job.nextAttemptAt.reset();
            }
            break;
        }
        return true;
    });
}

QList<MediaUploadAttemptRecoverySnapshot> MediaUploadJobRecoveryTransitions::getAttemptRecoveryCandidates(
    const QString &ownerUserId)
{
    QList<MediaUploadAttemptRecoverySnapshot> candidates;
    db::Database *database = LocalDatabase::tryInstance();
    if (ownerUserId.isEmpty() || !database)
        return candidates;
    const time::Instant now = m_clock.now();
    for (const E &job : database->collection<E>().query().findAll()) {
        // Without an attempt id there is nothing to ask the backend about. Jobs in ActionRequired
        // or Paused are not recovered behind the user's back, and a live lease means a run is
        // still looking after the job.
        if (job.ownerUserId != ownerUserId || job.deletionState.value() != MediaJobDeletionState::none
            || !job.processingAttemptId || job.processingAttemptId->isEmpty()
            || ledger::isInState(job, MediaJobUploadState::ActionRequired)
            || ledger::isInState(job, MediaJobUploadState::Paused) || hasLiveUploadLease(job, now))
            continue;
        // A completed job that lacks its task id stays a candidate, so the recovery can still
        // supply the id.
        if (ledger::isInState(job, MediaJobUploadState::Completed) && job.serverTaskId && !job.serverTaskId->isEmpty())
            continue;
        // Carries the fields that matchesSnapshot compares later; a field dropped here would make
        // an unchanged job look changed.
        candidates.append({ .mediaJobId = job.mediaJobId.value(),
            .ownerUserId = ownerUserId,
            .sourceKind = job.sourceKind.value(),
            .localPath = job.localPath.value(),
            .uploadState = job.uploadState.value(),
            .originalFilename = job.originalFilename,
            .processingAttemptId = *job.processingAttemptId,
            .executionAttemptId = job.executionAttemptId,
            .serverUploadId = job.serverUploadId,
            .sessionGeneration = job.sessionGeneration,
            .serverTaskId = job.serverTaskId });
    }
    return candidates;
}

std::optional<UserDecisionHold> MediaUploadJobRecoveryTransitions::holdForUserDecision(const QString &mediaJobId)
{
    const time::Instant now = m_clock.now();
    std::optional<UserDecisionHold> hold;
    ledger::changeJob(mediaJobId, [&](E &job, db::WriteTxn &) {
        if (!ledger::isInState(job, MediaJobUploadState::TransientFailed) || hasLocalDeletionIntent(job)
            || hasLiveUploadLease(job, now))
            return false;
        const std::optional<time::Instant> previous = job.nextAttemptAt;
        // Whole milliseconds, so the release can recognise its own value whatever precision storage keeps.
        time::Instant held = wholeMillis(now + kHoldLength);
        // The hold only ever postpones. At 12:00 a job due at 12:02 is held until 12:05, while one
        // due at 12:10 keeps 12:10.
        if (previous && *previous > held)
            held = wholeMillis(*previous);
        job.nextAttemptAt = held;
        // The previous time is what the release puts back, and the held time is how it recognises
        // that the hold is still in place.
        hold = UserDecisionHold { mediaJobId, previous, held };
        return true;
    });
    return hold;
}

void MediaUploadJobRecoveryTransitions::releaseUserDecisionHoldFor(const UserDecisionHold &hold)
{
    ledger::changeJob(hold.mediaJobId, [&](E &job, db::WriteTxn &) {
        // Any other due time means someone moved the job on while the dialog was open; theirs stands.
        if (!ledger::isInState(job, MediaJobUploadState::TransientFailed) || !job.nextAttemptAt
            || wholeMillis(*job.nextAttemptAt) != hold.heldNextAttemptAt)
            return false;
        // This may be empty or already past after a long dialog, and the job is then due at once.
        job.nextAttemptAt = hold.previousNextAttemptAt;
        return true;
    });
}

void MediaUploadJobRecoveryTransitions::resumeTransientNow(
    const QString &mediaJobId, const std::optional<QString> &title)
{
    ledger::changeJob(mediaJobId, [&](E &job, db::WriteTxn &) {
        if (!ledger::isInState(job, MediaJobUploadState::TransientFailed) || hasLocalDeletionIntent(job))
            return false;
        // Without a usable title the stored one stays, so a caller can resume the job without
        // renaming it.
        if (const std::optional<QString> trimmed = trimmedTitle(title))
            job.title = trimmed;
        job.uploadState = storedText(MediaJobUploadState::Waiting);
        job.actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
        endRun(job);
        // This also dissolves a hold: a later releaseUserDecisionHoldFor finds the job no longer
        // in TransientFailed and leaves it alone.
        job.nextAttemptAt.reset();
        return true;
    });
}

const state::ServiceProvider<MediaUploadJobRecoveryTransitions> mediaUploadJobRecoveryTransitionsProvider {
    QStringLiteral("mediaUploadJobRecoveryTransitions"), state::Lifetime::KeepAlive,
    requireInstalled<MediaUploadJobRecoveryTransitions>("the upload job recovery transitions")
};

} // namespace tavoni
