/*
 * Moves upload job rows through their deletion states. remoteCleanupPending owes the backend a
 * cancel, deleteRequested owes that and the removal of the local file, localDeletePending owes the
 * file alone, and tombstoned owes nothing. The cancel's answer and the file's removal may come in
 * either order, because each step takes only its own duty off the row. Local copies are deleted
 * outside write transactions, so the row is read again afterwards and its state advances only if
 * it still is what the step started from.
 */
#include "app/services/upload/media_upload_job_deletions.h"

#include "app/data/local_database.h"
#include "app/services/installed_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/media_upload_job_writes.h"
#include "app/services/upload/upload_folders.h"
#include "platform/log/log.h"

#include <QSet>

#include <stdexcept>
#include <vector>

namespace tavoni {

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;

namespace {

/// The first clean-up try waits a minute, so that a cancel right after a failure does not race the failed request.
constexpr std::chrono::microseconds kFirstCleanupDelay = 60s;

// Stored in lastError with each counted clean-up retry and removed again once the backend confirms
// the cancel.
const QString kCleanupRetryMessage = QStringLiteral("서버 업로드 조각 정리를 다시 시도할게요.");

// Copies the fields that name the backend session as they stand now. The answer to the cancel
// comes back with this copy and is checked against the row, which may belong to a newer session by
// then.
MediaUploadCancelSnapshot cancelSnapshotOf(const E &job)
{
    return { .mediaJobId = job.mediaJobId.value(),
        .ownerUserId = job.ownerUserId,
        .processingAttemptId = job.processingAttemptId,
        .serverUploadId = job.serverUploadId,
        .sessionGeneration = job.sessionGeneration,
        .serverTaskId = job.serverTaskId,
        .serverState = job.serverState.value() };
}

bool isDeletionState(const E &job, QLatin1String state)
{
    return job.deletionState.value() == state;
}

// Text of nothing but blanks counts as absent, so a job with a blank asset id or owner is treated
// as owning its local copy.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

/// The job's file belongs to a media asset, which the asset store deletes; any other job owns its local copy.
bool usesAsset(const E &job)
{
    return hasText(job.assetId) && hasText(job.ownerUserId);
}

// Takes the job from whichever run holds it. The fence and the lease go together, because either
// one left behind would still describe a claim that has ended.
void releaseRun(E &job)
{
    job.executionAttemptId.reset();
    ledger::clearLease(job);
}

} // namespace

MediaUploadJobDeletions::MediaUploadJobDeletions(time::Clock &clock, AudioAssetStore &assets, UploadFolders &folders)
    : m_clock(clock)
    , m_assets(assets)
    , m_folders(folders)
{
}

std::optional<MediaUploadCancelSnapshot> MediaUploadJobDeletions::beginUserCancellation(const QString &mediaJobId)
{
    const time::Instant now = m_clock.now();
    // Filled only on the path that changes the row, so a refused cancellation answers none and the
    // caller has no session to cancel.
    std::optional<MediaUploadCancelSnapshot> cancelled;
    ledger::changeJob(mediaJobId, [&](E &job, db::WriteTxn &) {
        if (hasLocalDeletionIntent(job) || !isUserDiscardableFailure(job))
            return false;
        const MediaUploadCancelSnapshot snapshot = cancelSnapshotOf(job);
        job.uploadState = storedText(MediaJobUploadState::ActionRequired);
        job.actionRequiredReason = storedText(MediaJobActionRequiredReason::UserCancelled);
        job.lastError.reset();
        job.nextAttemptAt.reset();
        releaseRun(job);
        // Without a backend session the job ends here with no due time. With one, a cancellation
        // at 12:00:00 makes the clean-up due at 12:01:00, and getDueRemoteCleanups does not list
        // it before that.
        if (snapshot.hasRemoteSession()) {
            job.deletionState = QString(MediaJobDeletionState::remoteCleanupPending);
            job.nextAttemptAt = now + kFirstCleanupDelay;
        }
        cancelled = snapshot;
        return true;
    });
    return cancelled;
}

QList<MediaUploadCancelSnapshot> MediaUploadJobDeletions::getDueRemoteCleanups(const QString &ownerUserId)
{
    QList<MediaUploadCancelSnapshot> due;
    db::Database *database = LocalDatabase::tryInstance();
    if (ownerUserId.isEmpty() || !database)
        return due;
    const time::Instant now = m_clock.now();
    for (const E &job : database->collection<E>().query().findAll()) {
        // Both states still owe the backend a cancel; they differ only in whether the local file
        // has to go as well.
        if (job.ownerUserId != ownerUserId
            || (!isDeletionState(job, MediaJobDeletionState::remoteCleanupPending)
                && !isDeletionState(job, MediaJobDeletionState::deleteRequested)))
            continue;
        // No due time means due now.
        if (job.nextAttemptAt && *job.nextAttemptAt > now)
            continue;
        // A marked row whose fields name no session is left out, since a cancel for it would have
        // no target.
        const MediaUploadCancelSnapshot snapshot = cancelSnapshotOf(job);
        if (snapshot.hasRemoteSession())
            due.append(snapshot);
    }
    return due;
}

void MediaUploadJobDeletions::markRemoteCleanupPending(
    const QString &mediaJobId, const MediaUploadCancelSnapshot &snapshot)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    const time::Instant now = m_clock.now();
    database->writeTxn([&](db::WriteTxn &txn) {
        const db::Collection<E> jobs = database->collection<E>();
        std::optional<E> job = ledger::readJob(jobs, mediaJobId);
        if (!job)
            return;
        const bool cleanupPending = isDeletionState(*job, MediaJobDeletionState::remoteCleanupPending);
        // The cancelled state and its reason are checked together, because other jobs also wait in
        // ActionRequired for reasons that have nothing to do with a cancellation.
        const bool userCancelled = ledger::isInState(*job, MediaJobUploadState::ActionRequired)
            && job->actionRequiredReason.value() == storedText(MediaJobActionRequiredReason::UserCancelled);
        // The user retried, or the backend finished the task, after the cancel was asked for.
        const bool movedOn = cleanupPending
            && (ledger::isInState(*job, MediaJobUploadState::Waiting)
                || ledger::isInState(*job, MediaJobUploadState::Completed));
        const bool deleting = isDeletionState(*job, MediaJobDeletionState::deleteRequested);
        // A row that fits none of the three cases has taken another course since the cancel was
        // sent, and writing here would put a clean-up on a job that nobody is cancelling.
        if (!userCancelled && !movedOn && !deleting)
            return;
        // deleteRequested is let past the deletion check because it still owes the backend a
        // cancel. canAttachRemoteSession then decides whether the snapshot's session may be
        // written to this row.
        if ((!deleting && hasLocalDeletionIntent(*job)) || !canAttachRemoteSession(*job, snapshot))
            return;
        // A session that became known only after the cancellation is taken on here, so it is cancelled as well.
        job->serverUploadId = snapshot.serverUploadId;
        job->sessionGeneration = snapshot.sessionGeneration;
        // A failed cancel must not lose the wish to delete the local file, so deleteRequested
        // stays. The other accepted rows become or remain remoteCleanupPending.
        job->deletionState
            = QString(deleting ? MediaJobDeletionState::deleteRequested : MediaJobDeletionState::remoteCleanupPending);
        // Counted before the delay is worked out: a job that arrives with a count of 3 is stored
        // with 4 and waits jobRetryDelay(4).
        job->uploadAttemptCount += 1;
        job->nextAttemptAt = now + jobRetryDelay(job->uploadAttemptCount);
        job->lastError = kCleanupRetryMessage;
        jobs.put(txn, *job);
    });
}

void MediaUploadJobDeletions::markRemoteCleanupCompleted(const MediaUploadCancelSnapshot &snapshot)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    // The result is carried out of the transaction so that file work starts only once the new
    // state is stored. A job that went to none is then passed over by finishPendingLocalDeletions,
    // so its file stays.
    const bool written = database->writeTxn([&](db::WriteTxn &txn) {
        const db::Collection<E> jobs = database->collection<E>();
        std::optional<E> job = ledger::readJob(jobs, snapshot.mediaJobId);
        // An answer about an earlier session must not clear the clean-up of the session the row
        // holds now.
        if (!job || !matchesRemoteSession(*job, snapshot))
            return false;
        const bool deleting = isDeletionState(*job, MediaJobDeletionState::deleteRequested);
        if (!deleting && !isDeletionState(*job, MediaJobDeletionState::remoteCleanupPending))
            return false;
        // The cancel was one of two duties for deleteRequested, which now has only its file left.
        // For remoteCleanupPending it was the only one, so that job is no longer being deleted at
        // all.
        job->deletionState
            = QString(deleting ? MediaJobDeletionState::localDeletePending : MediaJobDeletionState::none);
        job->nextAttemptAt.reset();
        job->lastError.reset();
        if (ledger::isInState(*job, MediaJobUploadState::Waiting)) {
            // The user retried meanwhile: the next run opens a new session instead of resuming the cancelled one.
            job->processingAttemptId.reset();
            ledger::forgetServerSession(*job);
        }
        jobs.put(txn, *job);
        return true;
    });
    // The report of another session must not set off the deletion of this one's files either.
    if (written)
        finishPendingLocalDeletions(snapshot.mediaJobId);
}

void MediaUploadJobDeletions::restoreAfterCancelNotAllowed(const MediaUploadCancelSnapshot &snapshot)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    // Empty when the status text maps to no known state; the job then takes the finalizing branch
    // below even if a task id is present.
    const std::optional<MediaJobServerState> state = serverStateFromStatus(snapshot.serverState);
    database->writeTxn([&](db::WriteTxn &txn) {
        const db::Collection<E> jobs = database->collection<E>();
        std::optional<E> job = ledger::readJob(jobs, snapshot.mediaJobId);
        // A deletion the user asked for outweighs the backend's acceptance, so such a job is not
        // brought back.
        if (!job || hasLocalDeletionIntent(*job))
            return;
        const bool completed = ledger::isInState(*job, MediaJobUploadState::Completed);
        const bool userCancelled
            = job->actionRequiredReason.value() == storedText(MediaJobActionRequiredReason::UserCancelled);
        // A retry puts the job back to Waiting but leaves remoteCleanupPending in place, and that
        // pair is how it is recognised here.
        const bool retried = ledger::isInState(*job, MediaJobUploadState::Waiting)
            && isDeletionState(*job, MediaJobDeletionState::remoteCleanupPending);
        if ((!completed && !userCancelled && !retried) || !canAttachRemoteSession(*job, snapshot))
            return;
        job->serverUploadId = snapshot.serverUploadId;
        job->sessionGeneration = snapshot.sessionGeneration;
        // A completed job keeps its state and task; only its session fields and the clean-up marks
        // are brought up to date.
        if (!completed) {
            // Completion needs a task id that is not blank, a status that is known and one that
            // counts as handed over. If any of these is lacking, the job waits in Finalizing
            // instead.
            if (hasText(snapshot.serverTaskId) && state && handedOffServerStates().contains(*state)) {
                // The asset link is written in the same transaction as the completed state, so a
                // crash cannot leave one stored without the other.
                ledger::linkCompletedAssetInTxn(m_assets, txn, *job, *snapshot.serverTaskId);
                ledger::applyUploadCompleted(*job, *snapshot.serverTaskId, *state);
            } else {
                // The backend holds every chunk but has not named the task yet; the coordinator waits for it.
                job->uploadState = storedText(MediaJobUploadState::Finalizing);
                job->serverState = storedText(MediaJobServerState::Finalizing);
                job->actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
                releaseRun(*job);
                job->lastError.reset();
            }
        }
        // Ends the clean-up for all accepted rows. If the mark stayed, getDueRemoteCleanups would
        // offer the session the backend has already taken for another cancel.
        job->deletionState = QString(MediaJobDeletionState::none);
        job->nextAttemptAt.reset();
        jobs.put(txn, *job);
    });
}

void MediaUploadJobDeletions::markLocalDeletePending(const QString &mediaJobId)
{
    ledger::changeJob(mediaJobId, [&](E &job, db::WriteTxn &) {
        // tombstoned is the final state; marking such a row again would reopen a deletion that has
        // already been carried out.
        if (isDeletionState(job, MediaJobDeletionState::tombstoned))
            return false;
        // A session still waiting for its cancel keeps that duty; the clean-up then hands the job on.
        const bool keepsRemoteCleanup = isDeletionState(job, MediaJobDeletionState::remoteCleanupPending)
            && cancelSnapshotOf(job).hasRemoteSession();
        job.deletionState = QString(
            keepsRemoteCleanup ? MediaJobDeletionState::deleteRequested : MediaJobDeletionState::localDeletePending);
        // The claim ends in the same write as the mark, so the row is never stored as marked by
        // this step and still held by a run.
        releaseRun(job);
        return true;
    });
}

void MediaUploadJobDeletions::finishPendingLocalDeletions(const std::optional<QString> &onlyMediaJobId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    const db::Collection<E> jobs = database->collection<E>();
    // deleteRequested is included so that the local file need not wait for the backend's answer to
    // the cancel.
    const QStringList deleting { MediaJobDeletionState::localDeletePending, MediaJobDeletionState::deleteRequested };
    // These are copies read outside a write transaction. finishLocalDeletion compares each with
    // its row again before writing, so a job that changed in between is left as it is.
    std::vector<E> listed;
    if (onlyMediaJobId) {
        // The state is checked for a single job too, so naming a job that is not marked deletes
        // nothing.
        if (std::optional<E> job = ledger::readJob(jobs, *onlyMediaJobId); job && deleting.contains(job->deletionState))
            listed.push_back(std::move(*job));
    } else {
        listed = jobs.query().where(MediaUploadJobQueries::deletionStateAnyOf(deleting)).findAll();
    }
    for (const E &job : listed) {
        // One job that cannot be finished now must not keep the others; it stays marked for the next pass.
        try {
            // The answer can be ignored: false leaves the row in its marked state, which is what
            // makes a later pass list it again.
            finishLocalDeletion(job);
        } catch (const std::exception &error) {
            log::write(QStringLiteral("[MediaUploadJobService] 로컬 삭제 보류: ") + QString::fromUtf8(error.what()));
        }
    }
}

bool MediaUploadJobDeletions::finishLocalDeletion(const E &listed)
{
    db::Database &database = LocalDatabase::instance();
    const db::Collection<E> jobs = database.collection<E>();
    // A deleteRequested row keeps its state even when its file is gone, because a tombstone would
    // hide the unsent cancel from getDueRemoteCleanups. When the cancel succeeds,
    // markRemoteCleanupCompleted turns the row into localDeletePending and comes back here, and
    // only then can it be tombstoned.
    const auto tombstoneIfDone = [](E &job) {
        if (isDeletionState(job, MediaJobDeletionState::localDeletePending))
            job.deletionState = QString(MediaJobDeletionState::tombstoned);
    };
    if (usesAsset(listed)) {
        // The job's hold on the asset and the row's new state are stored together. The row must
        // still name the same asset and owner as the listed copy, or the release would touch a
        // hold this pass never looked at.
        const bool released = database.writeTxn([&](db::WriteTxn &txn) {
            std::optional<E> job = jobs.get(listed.id);
            if (!job || job->deletionState != listed.deletionState || job->assetId != listed.assetId
                || job->ownerUserId != listed.ownerUserId)
                return false;
            m_assets.releaseForJobInTxn(txn, *job->assetId, job->mediaJobId, *job->ownerUserId, true);
            tombstoneIfDone(*job);
            jobs.put(txn, *job);
            return true;
        });
        // Collection waits for the commit, when the released hold is stored and the asset may have
        // no job left that needs it.
        if (released)
            m_assets.collectRequested(*listed.ownerUserId);
        return released;
    }
    // The file goes before the row is written. A crash in between leaves a marked row that the
    // next pass handles again, while the reverse order could leave a tombstoned row that no pass
    // visits and a file still on disk.
    if (!m_folders.deleteOwnedLocalCopy(listed.localPath))
        return false;
    return database.writeTxn([&](db::WriteTxn &txn) {
        std::optional<E> job = ledger::readJob(jobs, listed.mediaJobId);
        // If the state moved while the file was being deleted, for example from deleteRequested to
        // localDeletePending, nothing is written here and the newer state is left for a later
        // pass.
        if (!job || job->deletionState != listed.deletionState)
            return false;
        tombstoneIfDone(*job);
        jobs.put(txn, *job);
        return true;
    });
}

void MediaUploadJobDeletions::discard(const QString &mediaJobId)
{
    // The mark is committed before any file is touched, so an interrupted discard is picked up by
    // the next full pass.
    markLocalDeletePending(mediaJobId);
    finishPendingLocalDeletions(mediaJobId);
}

void MediaUploadJobDeletions::discardByServerTaskId(const QString &serverTaskId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (serverTaskId.isEmpty() || !database)
        return;
    const std::vector<E> jobs
        = database->collection<E>().query().where(MediaUploadJobQueries::serverTaskIdEqualTo(serverTaskId)).findAll();
    // The lecture may have several jobs, and each is judged by its own state. An unfinished job
    // already in remoteCleanupPending, for instance, is discarded at once and not just marked.
    for (const E &job : jobs) {
        try {
            // A job still on its way may be held by a run right now; its files go at the next start-up.
            if (!ledger::isInState(job, MediaJobUploadState::Completed)
                && isDeletionState(job, MediaJobDeletionState::none))
                markLocalDeletePending(job.mediaJobId);
            else
                discard(job.mediaJobId);
        } catch (const std::exception &error) {
            log::write(
                QStringLiteral("[MediaUploadJobService] 강의 업로드 정리 실패: ") + QString::fromUtf8(error.what()));
        }
    }
}

void MediaUploadJobDeletions::clearAllLocalUploadData(const std::optional<QString> &leavingOwnerUserId)
{
    // A blank id is refused before anything is removed. Only an absent owner asks for the jobs of
    // every account.
    if (leavingOwnerUserId && leavingOwnerUserId->trimmed().isEmpty())
        throw std::invalid_argument("정리할 계정을 확인하지 못했습니다.");
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    const db::Collection<E> jobs = database->collection<E>();
    // Takes the path of each cleared job, those on an asset included, for the last sweep at the
    // end.
    QStringList localPaths;
    QStringList assetOwners;
    std::vector<E> retiring;
    // The rows go with their pending remote clean-ups: once the account is gone, nothing could send the cancels.
    database->writeTxn([&](db::WriteTxn &txn) {
        std::vector<std::int64_t> removed;
        for (E &job : jobs.query().findAll()) {
            // A row without an owner differs from any given owner, so it stays when one account
            // leaves and goes only in a clear of all accounts.
            if (leavingOwnerUserId && job.ownerUserId != leavingOwnerUserId)
                continue;
            localPaths.append(job.localPath.value());
            if (usesAsset(job)) {
                m_assets.releaseForJobInTxn(txn, *job.assetId, job.mediaJobId, *job.ownerUserId, true);
                if (!assetOwners.contains(*job.ownerUserId))
                    assetOwners.append(*job.ownerUserId);
                // The rows are removed after the loop but in this same transaction, so an asset's
                // release and the loss of the row that held it are stored as one.
                removed.push_back(job.id);
                continue;
            }
            // Kept until its copy is gone, so that a crash in between still finds the file to delete.
            job.deletionState = QString(MediaJobDeletionState::localDeletePending);
            releaseRun(job);
            jobs.put(txn, job);
            retiring.push_back(job);
        }
        jobs.removeAll(txn, removed);
    });
    // Runs after the commit, when the jobs' holds are already released. Each owner is listed once
    // however many of its jobs were on assets.
    for (const QString &owner : assetOwners)
        m_assets.clearAccount(owner);
    for (const E &job : retiring) {
        // If the copy cannot be deleted, the row stays in localDeletePending and
        // finishPendingLocalDeletions tries it again later.
        if (!m_folders.deleteOwnedLocalCopy(job.localPath))
            continue;
        database->writeTxn([&](db::WriteTxn &txn) {
            // The file was deleted outside a transaction, so the row goes only if it still names
            // that path and is still marked.
            const std::optional<E> current = jobs.get(job.id);
            if (current && current->localPath == job.localPath
                && isDeletionState(*current, MediaJobDeletionState::localDeletePending))
                jobs.remove(txn, job.id);
        });
    }
    // The leaving account's runs were stopped before its clear; a wipe left over from an earlier account may come
    // while the next one uploads, and that run's extraction stays.
    QSet<QString> running;
    const time::Instant now = m_clock.now();
    // Without a leaving owner the condition holds for no row, so no job's extraction is spared.
    for (const E &job : jobs.query().findAll()) {
        if (leavingOwnerUserId && job.ownerUserId != leavingOwnerUserId && hasLiveUploadLease(job, now))
            running.insert(job.mediaJobId.value());
    }
    m_folders.removeExtractionFolder([&running](const QString &mediaJobId) { return running.contains(mediaJobId); });
    // With every account cleared, emptying the folders takes the place of the path-by-path sweep
    // below.
    if (!leavingOwnerUserId) {
        m_folders.emptyFolders();
        return;
    }
    // Copies of the jobs kept as rows have been tried above; the paths of jobs on an asset are
    // tried here for the first time.
    for (const QString &path : localPaths)
        m_folders.deleteOwnedLocalCopy(path);
}

const state::ServiceProvider<MediaUploadJobDeletions> mediaUploadJobDeletionsProvider { QStringLiteral(
                                                                                            "mediaUploadJobDeletions"),
    state::Lifetime::KeepAlive, requireInstalled<MediaUploadJobDeletions>("the upload job deletions") };

} // namespace tavoni
