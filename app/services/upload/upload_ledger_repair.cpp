/*
 * Repairs stored jobs in two stages: steps of neighbouring objects first put replacements, assets,
 * deletions and retired rows in order, then jobs left in an unfinished local state are settled and
 * abandoned upload locks return to waiting. Both entry points run the same sequence; the owner and
 * the cold flag only narrow or widen what it touches. An owned job with a recording asset is
 * judged by the recorder, any other by its file on disk. Decisions start from rows read earlier
 * and the coroutines suspend in between, so each write here goes onto the current row after a
 * check that it still qualifies. The resume pass for imports runs detached and shares only a flag
 * with this object.
 */
#include "app/services/upload/upload_ledger_repair.h"

#include "app/services/upload/legacy_recording_adoption.h"

#include "app/data/local_database.h"
#include "app/data/media_asset_entity.h"
#include "app/services/recording/native_recording_errors.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/interrupted_imports.h"
#include "app/services/upload/legacy_recording_adoption.h"
#include "app/services/upload/media_file_check.h"
#include "app/services/upload/media_file_replacement.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/media_upload_job_writes.h"
#include "app/services/upload/recording_jobs.h"
#include "app/services/upload/upload_ledger_retirement.h"
#include "platform/async/delay.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

#include <cmath>

namespace tavoni {

namespace {

using E = MediaUploadJobEntity;

const QString kLogTag = QStringLiteral("[MediaUploadJobService] ");
// Shown for a file found empty or unfinalized, and for an ended session whose recorder gave no
// error text of its own.
const QString kDamagedRecording
    = QStringLiteral("녹음이 비정상 종료되어 파일이 손상됐어요. 이 녹음은 업로드할 수 없어요.");
/// The recorder's answer when the device has no room left for the session.
const QString kStorageRequiredCode = QStringLiteral("RECORDING_STORAGE_REQUIRED");

/// The fields a repair of an unfinished job decides; copied onto the row as it is when written.
struct Outcome
{
    std::int64_t fileSizeBytes = 0;
    std::int64_t durationSeconds = 0;
    QString localState;
    QString uploadState;
    QString actionRequiredReason;
    std::optional<QString> lastError;
    std::optional<QString> title;

    // Starting from the job's own values lets a branch set only what it changes, while
    // writeOutcome can still copy every field. The values are positional, so their order must
    // follow the declaration order of the fields.
    static Outcome asRead(const E &job)
    {
        return { job.fileSizeBytes, job.durationSeconds, job.localState.value(), job.uploadState.value(),
            job.actionRequiredReason.value(), job.lastError, job.title };
    }

    // State and reason change together, so a job never asks for action without saying why. The
    // error text is left as it was; callers that have one set it on the returned reference.
    Outcome &needsAction(MediaJobActionRequiredReason reason)
    {
        uploadState = storedText(MediaJobUploadState::ActionRequired);
        actionRequiredReason = storedText(reason);
        return *this;
    }
};

/// Stores the outcome onto the row as it is now, unless the job's deletion state changed since `job` was read.
void writeOutcome(RecordingJobs &recordings, const E &job, const Outcome &outcome)
{
    // The callback edits the row as it is now, so fields outside the outcome, such as the lease,
    // keep what was written while the repair was suspended.
    recordings.writeIfDeletionStateUnchanged(job.mediaJobId.value(), job.deletionState.value(), [&](E &row) {
        row.fileSizeBytes = outcome.fileSizeBytes;
        row.durationSeconds = outcome.durationSeconds;
        row.localState = outcome.localState;
        row.uploadState = outcome.uploadState;
        row.actionRequiredReason = outcome.actionRequiredReason;
        row.lastError = outcome.lastError;
        // Only a title the repair gave: one written meanwhile stays.
        if (outcome.title != job.title)
            row.title = outcome.title;
    });
}

// Picked and shared files still being acquired belong to the resume pass, which may be copying
// them at this very moment; judging the file here could mark a copy in progress as missing or
// damaged. An acquiring job of another source kind is not excluded.
bool isImportResumedElsewhere(const E &job)
{
    const QString &kind = job.sourceKind.value();
    return job.localState.value() == MediaJobLocalState::acquiring
        && (kind == storedText(MediaJobSourceKind::PickedFile) || kind == storedText(MediaJobSourceKind::SharedFile));
}

bool isRecordingOrCommitting(const E &job)
{
    const QString &state = job.localState.value();
    return state == MediaJobLocalState::recording || state == MediaJobLocalState::committing;
}

// None stands for three cases: the database is closed, the job names no asset, or no stored asset
// has that id. The caller treats them alike and falls back to the job's file.
std::optional<MediaAssetEntity> assetOf(const E &job)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database || !job.assetId)
        return std::nullopt;
    return database->collection<MediaAssetEntity>()
        .query()
        .where(MediaAssetQueries::assetIdEqualTo(*job.assetId))
        .findFirst();
}

// The step is taken by value so that the callable lives in this coroutine's frame until the
// awaited task ends. Some steps are lambdas that are coroutines themselves and read their captures
// from the callable while they run.
QCoro::Task<void> awaitStep(
    std::function<QCoro::Task<void>(std::optional<QString>)> step, std::optional<QString> ownerUserId)
{
    if (!step)
        co_return;
    QCoro::Task<void> running = step(std::move(ownerUserId));
    co_await std::move(running);
}

void runStep(const std::function<void()> &step)
{
    if (step)
        step();
}

/// Runs one resume pass to its end and clears the mark however it ends.
QCoro::Task<void> resumeWhileMarked(
    std::shared_ptr<bool> mark, std::function<QCoro::Task<void>(QString)> resume, QString ownerUserId)
{
    // Without this guard an exception from the pass would leave the flag set, and startResumePass
    // would turn down every later pass. Holding the shared pointer keeps the flag alive even if
    // the repair object is gone by then.
    struct Unmark
    {
        std::shared_ptr<bool> mark;
        ~Unmark() { *mark = false; }
    } unmark { std::move(mark) };
    QCoro::Task<void> pass = resume(std::move(ownerUserId));
    co_await std::move(pass);
}

} // namespace

// Binds the neighbours' operations to the steps. The lambdas capture the referred objects or
// copied pointers, not the by-value parameter, so they stay valid after this function returns for
// as long as the neighbours live. A null neighbour leaves its steps empty, and the pass skips
// those.
MediaUploadLedgerRepair::Steps MediaUploadLedgerRepair::stepsOf(Neighbours n)
{
    LegacyRecordingSteps legacy;
    if (LegacyRecordingAdoption *adoption = n.legacy) {
        // Adoption itself is synchronous; the coroutine wrapper gives it the awaited form of the
        // other steps. The pointer is read from the lambda object, which therefore has to outlive
        // the task, as awaitStep ensures.
        legacy.adoptLegacyRecordingAssets = [adoption](std::optional<QString> owner) -> QCoro::Task<void> {
            adoption->adoptLegacyRecordingAssets(owner);
            co_return;
        };
        legacy.recheckMisjudgedRecordingsOnce
            = [adoption](QString owner) { return adoption->recheckMisjudgedRecordingsOnce(std::move(owner)); };
        // Sidecars are promoted for a known owner only, so in the cold pass this step completes
        // without doing anything.
        legacy.promoteSidecars = [adoption](std::optional<QString> owner) -> QCoro::Task<void> {
            if (owner) {
                QCoro::Task<void> promotion = adoption->promoteSidecars(std::move(*owner));
                co_await std::move(promotion);
            }
        };
    }
    std::function<QCoro::Task<void>(std::optional<QString>)> settleReplacements;
    if (MediaFileReplacement *replacements = n.replacements) {
        settleReplacements = [replacements](std::optional<QString> owner) {
            return replacements->settleInterruptedReplacements(std::move(owner));
        };
    }
    return {
        .settleInterruptedReplacements = settleReplacements,
        .adoptLegacyRecordingAssets = legacy.adoptLegacyRecordingAssets,
        .collectRequested = [&assets = n.assets](const QString &owner) { assets.collectRequested(owner); },
        .recheckMisjudgedRecordingsOnce = legacy.recheckMisjudgedRecordingsOnce,
        .finishPendingLocalDeletions = [&deletions = n.deletions] { deletions.finishPendingLocalDeletions(); },
        .retryPendingDeletions = [&assets = n.assets] { assets.retryPendingDeletions(); },
        .removeEmptyAssetFolders = [&assets = n.assets] { assets.removeEmptyAssetFolders(); },
        .retireSightedOrTombstonedJobs = [&retirement = n.retirement] { retirement.retireSightedOrTombstonedJobs(); },
        .promoteSidecars = legacy.promoteSidecars,
        .repairOrphanedSharedPlaceholders = [&imports = n.imports] { imports.repairOrphanedSharedPlaceholders(); },
        .resumeInterruptedImports
        = [&imports = n.imports](QString owner) { return imports.resumeInterruptedImports(std::move(owner)); },
        .removePartFiles = [&retirement = n.retirement] { retirement.removePartFiles(); },
        .removeLeftoverExtractions
        = [&retirement = n.retirement](bool coldStart) { retirement.removeLeftoverExtractions(coldStart); },
    };
}

MediaUploadLedgerRepair::MediaUploadLedgerRepair(Parts parts, Steps steps)
    : m_clock(parts.clock)
    , m_assets(parts.assets)
    , m_recordings(parts.recordings)
    , m_recorder(std::move(parts.recorder))
    , m_measureDuration(std::move(parts.measureDuration))
    , m_steps(std::move(steps))
{
}

QCoro::Task<void> MediaUploadLedgerRepair::reconcileStartup()
{
    return reconcile(std::nullopt, true);
}

QCoro::Task<void> MediaUploadLedgerRepair::reconcileStartup(QString ownerUserId)
{
    return reconcile(std::move(ownerUserId), false);
}

// Runs the sequence of repairs. An exception from a neighbour step leaves the remaining steps
// undone until another pass, whereas a failure while repairing a single unfinished job is caught
// further down and does not end the pass.
QCoro::Task<void> MediaUploadLedgerRepair::reconcile(std::optional<QString> ownerUserId, bool coldStart)
{
    if (!LocalDatabase::tryInstance())
        co_return;
    // An empty id counts as no owner for the steps that need one. It is still passed on as a
    // filter, though, so repairUnfinishedJobs then matches just the jobs whose stored owner is an
    // empty string, not everybody's jobs.
    const bool hasOwner = ownerUserId && !ownerUserId->isEmpty();

    QCoro::Task<void> settling = awaitStep(m_steps.settleInterruptedReplacements, ownerUserId);
    co_await std::move(settling);
    QCoro::Task<void> adopting = awaitStep(m_steps.adoptLegacyRecordingAssets, ownerUserId);
    co_await std::move(adopting);
    if (hasOwner) {
        if (m_steps.collectRequested)
            m_steps.collectRequested(*ownerUserId);
        if (m_steps.recheckMisjudgedRecordingsOnce) {
            QCoro::Task<void> rechecking = m_steps.recheckMisjudgedRecordingsOnce(*ownerUserId);
            co_await std::move(rechecking);
        }
    }
    runStep(m_steps.finishPendingLocalDeletions);
    runStep(m_steps.retryPendingDeletions);
    runStep(m_steps.removeEmptyAssetFolders);
    // Retirement comes before the repair of unfinished jobs, so rows removed here are not loaded
    // and judged there.
    runStep(m_steps.retireSightedOrTombstonedJobs);
    QCoro::Task<void> promoting = awaitStep(m_steps.promoteSidecars, ownerUserId);
    co_await std::move(promoting);
    runStep(m_steps.repairOrphanedSharedPlaceholders);
    // Without an owner there is nothing to resume: the pass would end at once.
    if (hasOwner)
        startResumePass(*ownerUserId);
    QCoro::Task<void> repairing = repairUnfinishedJobs(ownerUserId, coldStart);
    co_await std::move(repairing);
    // Part files are swept after the repairs because a file survives only while an acquiring job
    // claims it. A job just settled as missing or invalid has left that state, so its part file
    // can go in this same pass.
    runStep(m_steps.removePartFiles);
    if (m_steps.removeLeftoverExtractions)
        m_steps.removeLeftoverExtractions(coldStart);
}

void MediaUploadLedgerRepair::startResumePass(const QString &ownerUserId)
{
    // The cold pass and the first sync, or two syncs, overlap: a second resume pass would copy the same files
    // again beside the first.
    if (*m_resumeRunning || !m_steps.resumeInterruptedImports)
        return;
    *m_resumeRunning = true;
    // The flag is raised before the spawn, so a call arriving while the pass is suspended finds it
    // set. It is not kept per owner: a pass running for one account also holds back one for
    // another, which then has to wait for a later call.
    async::spawn(resumeWhileMarked(m_resumeRunning, m_steps.resumeInterruptedImports, ownerUserId), kLogTag);
}

// Settles unfinished jobs first and queries the locked ones afterwards, so the second part sees
// the upload states the first one wrote. The list is a snapshot, which is why the writes further
// down read the row again.
QCoro::Task<void> MediaUploadLedgerRepair::repairUnfinishedJobs(std::optional<QString> ownerUserId, bool coldStart)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        co_return;
    const std::vector<E> unfinished = database->collection<E>()
                                          .query()
                                          .where(MediaUploadJobQueries::localStateAnyOf({
                                              MediaJobLocalState::recording,
                                              MediaJobLocalState::acquiring,
                                              MediaJobLocalState::committing,
                                          }))
                                          .findAll();
    for (const E &job : unfinished) {
        // Jobs without an owner differ from any given owner too, so they are handled only when no
        // owner was passed.
        if (ownerUserId && job.ownerUserId != ownerUserId)
            continue;
        // One job's failure is kept and logged, and the loop goes on; otherwise a single bad row
        // would keep the other jobs and the lock reclaim from their turn.
        std::exception_ptr failure;
        try {
            QCoro::Task<void> repairing = repairUnfinishedJob(job, coldStart);
            co_await std::move(repairing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            log::write(kLogTag + QStringLiteral("미완료 작업 복구 보류: ") + async::describeFailure(failure));
    }
    QCoro::Task<void> reclaiming = reclaimAbandonedLocks(std::move(ownerUserId), coldStart);
    co_await std::move(reclaiming);
}

// Chooses who judges the job. For example, a job in the recording state without an asset is left
// alone by a warm pass, but a cold start goes to settleFromFile, and if the file is gone the job
// ends as missing with action required. With an owned recording asset, both passes ask the
// recorder instead. Jobs marked for local deletion are skipped, so a repair does not revive them.
QCoro::Task<void> MediaUploadLedgerRepair::repairUnfinishedJob(E job, bool coldStart)
{
    if (isImportResumedElsewhere(job) || hasLocalDeletionIntent(job))
        co_return;
    const std::optional<MediaAssetEntity> asset = assetOf(job);
    const bool recordingAsset = asset && asset->sourceKind.value() == MediaAssetSourceKind::recording;
    // While the app runs, a recording or commit without its capture belongs to a screen that is still at work.
    if (!coldStart && isRecordingOrCommitting(job) && !recordingAsset)
        co_return;
    // The recorder is asked on behalf of an owner, so a recording asset whose job has no owner is
    // judged by its file.
    if (recordingAsset && job.ownerUserId && !job.ownerUserId->isEmpty()) {
        QCoro::Task<void> settling = settleFromRecorder(job, asset->assetId.value());
        co_await std::move(settling);
        co_return;
    }
    QCoro::Task<void> judging = settleFromFile(std::move(job));
    co_await std::move(judging);
}

// Writes only on a definite answer: a storage error, or a session that has ended. Any other error,
// no snapshot, or a session in another phase leaves the row untouched, and the next pass that
// selects the job asks again.
QCoro::Task<void> MediaUploadLedgerRepair::settleFromRecorder(E job, QString assetId)
{
    const QString owner = *job.ownerUserId;
    const QString mediaJobId = job.mediaJobId.value();
    const NativeRecordingSnapshotQuery query { owner, m_assets.captureFileForAsset(assetId, owner), assetId, assetId };
    std::optional<NativeRecordingSnapshot> snapshot;
    bool storageRequired = false;
    try {
        QCoro::Task<std::optional<NativeRecordingSnapshot>> asking = m_recorder(query);
        snapshot = co_await std::move(asking);
    } catch (const RecorderCallError &error) {
        storageRequired = error.code() == kStorageRequiredCode;
        if (!storageRequired)
            co_return;
    } catch (...) {
        // A recorder that cannot answer now is asked again on the next pass.
        co_return;
    }
    if (storageRequired) {
        // The local state stays as it was, so later passes still find the job among the unfinished
        // ones and ask the recorder again once there is room.
        Outcome outcome = Outcome::asRead(job);
        outcome.needsAction(MediaJobActionRequiredReason::StorageRequired).lastError
            = QStringLiteral("기기 저장공간이 부족해요. 공간을 비우면 이어서 올려요.");
        writeOutcome(m_recordings, job, outcome);
        co_return;
    }
    // A live session is still the recorder's; an idle one tells nothing about this job yet.
    if (!snapshot || snapshot->phase() != RecordingPhase::ended)
        co_return;
    // A usable result is stored by RecordingJobs from the snapshot, so no outcome is written here.
    if (snapshot->state == u"completed" || snapshot->state == u"recovered") {
        m_recordings.acceptNativeRecordingResult(mediaJobId, *snapshot, true);
        co_return;
    }
    // Any other ended state counts as a damaged recording. The capture is finished before the row
    // is written: if that throws, the job keeps its unfinished state and a later pass tries again.
    // The recorder's own error text wins; a missing or empty one is replaced by the general
    // message.
    m_assets.finishCapture(assetId, owner);
    Outcome outcome = Outcome::asRead(job);
    outcome.localState = QString(MediaJobLocalState::invalid);
    outcome.needsAction(MediaJobActionRequiredReason::FileInvalid).lastError
        = snapshot->error && !snapshot->error->isEmpty() ? *snapshot->error : kDamagedRecording;
    writeOutcome(m_recordings, job, outcome);
}

// Judges the job by what is on disk. Measuring may suspend, and if the job's deletion state
// changes meanwhile, the final write is dropped.
QCoro::Task<void> MediaUploadLedgerRepair::settleFromFile(E job)
{
    const MediaFileInspection inspection = inspectMediaFile(job.localPath.value());
    Outcome outcome = Outcome::asRead(job);
    switch (inspection.verdict) {
    // A missing file keeps the size, duration and error text already stored; only the states and
    // the reason change.
    case MediaFileVerdict::Missing:
        outcome.localState = QString(MediaJobLocalState::missing);
        outcome.needsAction(MediaJobActionRequiredReason::FileMissing);
        break;
    case MediaFileVerdict::Usable: {
        // Zero means the length is not known, so a stored length is not measured again. Seconds
        // are rounded to the nearest whole number: 61.6 becomes 62, while 0.4 becomes 0 and so
        // remains unknown.
        if (job.durationSeconds == 0 && m_measureDuration) {
            QCoro::Task<std::optional<double>> measuring = m_measureDuration(job.localPath.value());
            const std::optional<double> seconds = co_await std::move(measuring);
            if (seconds && *seconds > 0)
                outcome.durationSeconds = std::llround(*seconds);
        }
        // The shared rule works out the recovered job, and only the outcome's fields are taken
        // from it. This replaces the whole outcome, so the measured duration has to be passed in
        // to survive.
        const E recovered = applyRecoveredRecording(job, outcome.durationSeconds, inspection.sizeBytes);
        outcome = Outcome::asRead(recovered);
        break;
    }
    case MediaFileVerdict::Empty:
    case MediaFileVerdict::Unfinalized:
        outcome.fileSizeBytes = inspection.sizeBytes;
        outcome.localState = QString(MediaJobLocalState::invalid);
        outcome.needsAction(MediaJobActionRequiredReason::FileInvalid).lastError = kDamagedRecording;
        break;
    }
    writeOutcome(m_recordings, job, outcome);
}

// Filters on a snapshot first, then lets each candidate be checked again inside a transaction. The
// time is read once, so a lease that runs out during the loop still counts as live until the next
// pass.
QCoro::Task<void> MediaUploadLedgerRepair::reclaimAbandonedLocks(std::optional<QString> ownerUserId, bool coldStart)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        co_return;
    const time::Instant now = m_clock.now();
    const std::vector<E> locked = database->collection<E>()
                                      .query()
                                      .where(MediaUploadJobQueries::uploadStateAnyOf(lockedUploadStateNames()))
                                      .findAll();
    for (const E &job : locked) {
        if (ownerUserId && job.ownerUserId != ownerUserId)
            continue;
        // A job waiting for the server handoff keeps its state; setting it back to waiting would
        // queue it for upload again.
        if (isAwaitingServerHandoff(job))
            continue;
        // Only a cold start knows that no run of this process can hold a lease yet.
        if (!coldStart && job.leaseExpiresAt && *job.leaseExpiresAt > now)
            continue;
        // A run of the coordinator may claim or renew in between; the write below finds out.
        QCoro::Task<void> turn = async::delay(async::Micros(0));
        co_await std::move(turn);
        reclaimLockedJobIfStillAbandoned(job, ownerUserId, coldStart, now);
    }
}

// Repeats the checks on the current row inside the write transaction and returns false, changing
// nothing, if the job is gone or no longer matches what was read.
bool MediaUploadLedgerRepair::reclaimLockedJobIfStillAbandoned(
    const E &job, const std::optional<QString> &ownerUserId, bool coldStart, time::Instant now)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return false;
    return database->writeTxn([&](db::WriteTxn &txn) {
        const db::Collection<E> jobs = database->collection<E>();
        // A different attempt id shows that another run took the job since it was read: read as
        // "a", found as "b", it is left alone. At a cold start the lease is ignored, so this
        // comparison is what protects such a run.
        std::optional<E> row = ledger::readJob(jobs, job.mediaJobId.value());
        if (!row || row->deletionState.value() != job.deletionState.value() || !isLockedUploadState(*row)
            || isAwaitingServerHandoff(*row) || row->executionAttemptId != job.executionAttemptId)
            return false;
        if (ownerUserId && row->ownerUserId != ownerUserId)
            return false;
        // With now at 100, a lease until 130 is kept in a warm pass, while one until 100, or none
        // at all, counts as expired.
        if (!coldStart && row->leaseExpiresAt && *row->leaseExpiresAt > now)
            return false;
        // State, lease and attempt id are written in one put, so no reader finds a waiting job
        // that still carries the marks of its old run.
        row->uploadState = storedText(MediaJobUploadState::Waiting);
        ledger::clearLease(*row);
        row->executionAttemptId.reset();
        jobs.put(txn, *row);
        return true;
    });
}

} // namespace tavoni
