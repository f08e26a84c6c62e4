/*
 * Carries the ledger row of an app recording from the start of capture to a file ready for upload.
 * createRecordingJob stores the row; acceptNativeRecordingResult moves the recorder's file into
 * the asset store and notes its path, length and size; commitRecordingJob checks the file and
 * marks the job available. The commit spans separate transactions with a file check between them,
 * so writeRecordingIfCurrent compares the row each time with the copy read at the beginning. The
 * accept does its reading and writing in a single transaction.
 */
#include "app/services/upload/recording_jobs.h"

#include "app/data/local_database.h"
#include "app/data/media_asset_entity.h"
#include "app/services/installed_service.h"
#include "app/services/recording/native_recording_snapshot.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_file_check.h"
#include "app/services/upload/media_upload_ids.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/media_upload_job_writes.h"
#include "app/services/upload/upload_ledger_error.h"

#include <QFileInfo>

namespace tavoni {

using E = MediaUploadJobEntity;

namespace {

const QString kMovedOn = QStringLiteral("녹음 작업이 삭제되었거나 다른 처리로 넘어갔습니다.");

/// Whole seconds, half away from zero (the recorder's milliseconds are never negative here).
std::int64_t roundedSeconds(std::int64_t millis)
{
    // Integer division drops the rest: 1499 gives 1999 / 1000 = 1 and 1500 gives 2. A positive
    // length below 500 ms becomes 0 seconds.
    return (millis + 500) / 1000;
}

// A commit that stops between its first and last write leaves the row in "committing", so that
// state counts as active too and such a job can still be found and take a result.
bool isActiveRecording(const E &job)
{
    const QString &state = job.localState.value();
    return state == MediaJobLocalState::recording || state == MediaJobLocalState::committing;
}

/// The same file once links are resolved; a path that does not resolve matches nothing.
bool isSameFile(const QString &a, const QString &b)
{
    // canonicalFilePath answers an empty string for a missing file, so without the emptiness test
    // two missing files would count as the same.
    const QString left = QFileInfo(a).canonicalFilePath();
    return !left.isEmpty() && left == QFileInfo(b).canonicalFilePath();
}

} // namespace

RecordingJobs::RecordingJobs(time::Clock &clock, ids::RandomSource &random, AudioAssetStore &assets)
    : m_clock(clock)
    , m_random(random)
    , m_assets(assets)
{
}

E RecordingJobs::createRecordingJob(
    const std::optional<QString> &assetId, const QString &localPath, const std::optional<QString> &ownerUserId)
{
    db::Database &database = LocalDatabase::instance();
    // Read once, so the job id, createdAt and startedAt all rest on the same instant.
    const time::Instant now = m_clock.now();
    E job;
    job.mediaJobId = newMediaJobId(now, m_random);
    job.ownerUserId = ownerUserId;
    job.assetId = assetId;
    job.localPath = localPath;
    job.sourceKind = storedText(MediaJobSourceKind::AppRecording);
    job.localState = QString(MediaJobLocalState::recording);
    job.uploadState = storedText(MediaJobUploadState::Waiting);
    job.serverState = storedText(MediaJobServerState::None);
    job.originalDurability = QString(MediaJobDurability::devicePersistent);
    job.actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
    job.deletionState = QString(MediaJobDeletionState::none);
    job.createdAt = now;
    job.startedAt = now;
    database.writeTxn([&](db::WriteTxn &txn) {
        if (assetId) {
            if (!ownerUserId || ownerUserId->isEmpty())
                throw UploadLedgerStateError(QStringLiteral("원본 소유 계정이 없습니다."));
            // The pin names the job before its row exists; the shared transaction keeps either
            // from staying behind without the other.
            m_assets.pinForJobInTxn(txn, *assetId, job.mediaJobId.value(), *ownerUserId);
        }
        database.collection<E>().put(txn, job);
    });
    return job;
}

// Answers false and stores nothing when the row is no longer the one the caller read. `job` serves
// only to identify the row; `change` works on the freshly read one, so values written to other
// fields in the meantime survive.
bool RecordingJobs::writeRecordingIfCurrent(const E &job, const JobChange &change)
{
    db::Database &database = LocalDatabase::instance();
    return database.writeTxn([&](db::WriteTxn &txn) {
        const db::Collection<E> jobs = database.collection<E>();
        // The row id finds the row, and the mediaJobId then confirms that it still belongs to the
        // same job.
        std::optional<E> row = jobs.get(job.id);
        if (!row || row->mediaJobId.value() != job.mediaJobId.value() || row->ownerUserId != job.ownerUserId
            || row->assetId != job.assetId || row->localPath.value() != job.localPath.value())
            return false;
        if (hasLocalDeletionIntent(*row))
            return false;
        const QString &local = row->localState.value();
        // "available" is let through, so a finished job can be committed again. "missing" and
        // "invalid" are not: after a failed file check the next commit is refused at its first
        // write.
        if (local != MediaJobLocalState::recording && local != MediaJobLocalState::committing
            && local != MediaJobLocalState::available)
            return false;
        // With another upload state the job has gone on to a later stage, and its recording fields
        // must stay as they are.
        if (!ledger::isInState(*row, MediaJobUploadState::Waiting)
            && !ledger::isInState(*row, MediaJobUploadState::ActionRequired))
            return false;
        // A job without an asset skips this check. With one, the asset must still exist, belong to
        // the same owner and not be on its way to deletion.
        if (row->assetId) {
            const std::optional<MediaAssetEntity> asset = database.collection<MediaAssetEntity>()
                                                              .query()
                                                              .where(MediaAssetQueries::assetIdEqualTo(*row->assetId))
                                                              .findFirst();
            // Compared as optionals, so a job that has an asset but no owner never matches and is
            // refused.
            if (!asset || std::optional<QString>(asset->ownerUserId.value()) != row->ownerUserId
                || asset->deletionState != MediaAssetDeletionState::present || asset->deleteRequested)
                return false;
        }
        change(*row);
        jobs.put(txn, *row);
        return true;
    });
}

bool RecordingJobs::writeIfDeletionStateUnchanged(
    const QString &mediaJobId, const QString &deletionState, const JobChange &change)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return false;
    return database->writeTxn([&](db::WriteTxn &txn) {
        const db::Collection<E> jobs = database->collection<E>();
        std::optional<E> row = ledger::readJob(jobs, mediaJobId);
        // The deletion state is the only fence here. Owner, file, local state and upload state are
        // not compared as in writeRecordingIfCurrent, so `change` has to be right whatever they
        // are.
        if (!row || row->deletionState.value() != deletionState)
            return false;
        change(*row);
        jobs.put(txn, *row);
        return true;
    });
}

void RecordingJobs::commitRecordingJob(std::int64_t durationSeconds, const std::optional<QString> &folderId,
    const QString &mediaJobId, const std::optional<QString> &title)
{
    db::Database &database = LocalDatabase::instance();
    // This copy, read outside a transaction, is what the writes below compare the row with.
    const std::optional<E> job = ledger::readJob(database.collection<E>(), mediaJobId);
    if (!job)
        throw UploadLedgerStateError(QStringLiteral("로컬 녹음 작업을 찾지 못했습니다."));
    // Stored before the file check, which runs outside any transaction. A job that has moved on
    // fails here, before its file is looked at.
    if (!writeRecordingIfCurrent(*job, [](E &row) { row.localState = QString(MediaJobLocalState::committing); }))
        throw UploadLedgerStateError(kMovedOn);
    // The fence compares these four fields with the row; the committing write above left them alone.
    std::int64_t size = 0;
    try {
        size = requireUsableMediaFile(job->localPath.value());
    } catch (const std::exception &error) {
        const auto *unusable = dynamic_cast<const UnusableMediaFileException *>(&error);
        // A Missing verdict settles the question; for other errors the disk is asked. An
        // Unfinalized file that is still there ends as "invalid" with FileInvalid, and one that
        // has vanished since ends as "missing" with FileMissing.
        const bool exists = unusable && unusable->verdict() == MediaFileVerdict::Missing
            ? false
            : QFileInfo::exists(job->localPath.value());
        const bool unfinalized = unusable && unusable->verdict() == MediaFileVerdict::Unfinalized;
        // The failure is stored before the error leaves, so the job asks for attention even without a screen.
        writeRecordingIfCurrent(*job, [&](E &row) {
            row.localState = exists ? QString(MediaJobLocalState::invalid) : QString(MediaJobLocalState::missing);
            row.uploadState = storedText(MediaJobUploadState::ActionRequired);
            row.actionRequiredReason = storedText(
                exists ? MediaJobActionRequiredReason::FileInvalid : MediaJobActionRequiredReason::FileMissing);
            row.lastError = unfinalized
                ? QStringLiteral("녹음이 비정상 종료되어 파일이 손상됐어요. 이 녹음은 업로드할 수 없어요.")
                : QStringLiteral("녹음 파일을 저장하지 못했어요. 파일을 확인해 주세요.");
        });
        // Rethrows the check's error with its own type, also when the write above was refused
        // because the job had moved on.
        throw;
    }
    // The moment the file passed the check. The length comes from the caller, so stoppedAt minus
    // startedAt need not equal durationSeconds.
    const time::Instant now = m_clock.now();
    const bool committed = writeRecordingIfCurrent(*job, [&](E &row) {
        // The title is overwritten even with none, while an absent folder keeps the pending folder
        // already on the row.
        row.title = title;
        if (folderId)
            row.pendingFolderId = folderId;
        row.durationSeconds = durationSeconds;
        row.fileSizeBytes = size;
        row.stoppedAt = now;
        row.localState = QString(MediaJobLocalState::available);
        // The fence also lets an ActionRequired row through, so the upload state and its reason
        // are both put back explicitly.
        row.uploadState = storedText(MediaJobUploadState::Waiting);
        row.actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
    });
    if (!committed)
        throw UploadLedgerStateError(kMovedOn);
}

std::optional<QString> RecordingJobs::acceptNativeRecordingResult(
    const QString &mediaJobId, const NativeRecordingSnapshot &snapshot, bool recoveryCard)
{
    if ((snapshot.state != u"completed" && snapshot.state != u"recovered") || snapshot.durationMs <= 0
        || snapshot.validBytes <= 0)
        return std::nullopt;
    db::Database &database = LocalDatabase::instance();
    // A recovery path wins over the regular one as the source; the store is given both below.
    const QString source = snapshot.recoveryPath.value_or(snapshot.filePath);
    const std::int64_t seconds = roundedSeconds(snapshot.durationMs);
    return database.writeTxn([&](db::WriteTxn &txn) -> std::optional<QString> {
        const db::Collection<E> jobs = database.collection<E>();
        std::optional<E> job = ledger::readJob(jobs, mediaJobId);
        if (!job || hasLocalDeletionIntent(*job))
            return std::nullopt;
        // The session id is the asset id: a snapshot naming two different ones belongs to no job.
        if (!job->assetId || *job->assetId != snapshot.assetId || *job->assetId != snapshot.sessionId
            || !job->ownerUserId || job->ownerUserId->isEmpty() || *job->ownerUserId != snapshot.ownerUserId)
            return std::nullopt;
        // Remembered before the store takes the file over, because it decides later whether the
        // job row may be written.
        const bool active = isActiveRecording(*job);
        if (!active) {
            // A job that is no longer active takes only the result it already holds. The length is
            // compared in rounded seconds, so 61600 ms matches a stored 62; the size must match to
            // the byte, and both paths must resolve to one file.
            const bool holdsThisResult = job->localState.value() == MediaJobLocalState::available
                && job->durationSeconds == seconds && job->fileSizeBytes == snapshot.validBytes
                && isSameFile(m_assets.fileForAsset(*job->assetId, *job->ownerUserId), source);
            if (!holdsThisResult)
                return std::nullopt;
        }
        // Runs for a repeated result as well, which is how the repeat gets its answer. An error
        // thrown here leaves the transaction before the job is written.
        const QString accepted = m_assets.acceptRecordingResultInTxn(
            txn, *job->assetId, *job->ownerUserId, source, snapshot.filePath, snapshot.validBytes);
        if (active) {
            // The local state is not set here, so without recoveryCard the job stays active and
            // commitRecordingJob is still needed to make it available.
            E updated = *job;
            updated.localPath = accepted;
            updated.durationSeconds = seconds;
            updated.fileSizeBytes = snapshot.validBytes;
            // Comes after the fields above, so the recovered row already names the accepted file.
            if (recoveryCard)
                updated = applyRecoveredRecording(std::move(updated), seconds, snapshot.validBytes);
            jobs.put(txn, updated);
        }
        return accepted;
    });
}

std::optional<E> RecordingJobs::findRecordingJobByAsset(const QString &assetId, const QString &ownerUserId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return std::nullopt;
    // Goes through all jobs and answers the first match in query order, should an asset have
    // several.
    for (E &job : database->collection<E>().query().findAll()) {
        if (job.ownerUserId == ownerUserId && job.assetId == assetId && !hasLocalDeletionIntent(job)
            && isActiveRecording(job))
            return std::move(job);
    }
    return std::nullopt;
}

const state::ServiceProvider<RecordingJobs> recordingJobsProvider { QStringLiteral("recordingJobs"),
    state::Lifetime::KeepAlive, requireInstalled<RecordingJobs>("the recording jobs") };

} // namespace tavoni
