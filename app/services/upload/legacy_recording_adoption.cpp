/*
 * Repairs the job ledger in three passes that share no state but the database and the stores
 * handed in. The asset pass sends each row through adoptJob, which rebases its path, registers its
 * file or follows its asset. The sidecar pass drives promoteSidecar, which discards, merges or
 * creates a job and deletes the sidecar only once it has no further use. The recheck pass asks the
 * recorder about invalid jobs and sets a preference when all have been answered. Decisions are
 * made on rows read outside a transaction and checked again inside it. The loops catch
 * std::exception per item, so the helpers may throw.
 */
#include "app/services/upload/legacy_recording_adoption.h"

#include "app/data/local_database.h"
#include "app/services/installed_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/legacy_recording_path.h"
#include "app/services/upload/media_file_check.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/media_upload_job_writes.h"
#include "app/services/upload/pending_recording_service.h"
#include "app/services/upload/recording_jobs.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_folders.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"
#include "platform/time/clock.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace tavoni {

namespace {

using E = MediaUploadJobEntity;

// Compared with the end of the file name, letter case included.
const QString kSidecarSuffix = QStringLiteral(".pending.json");

bool isAppRecording(const E &job)
{
    return job.sourceKind.value() == storedText(MediaJobSourceKind::AppRecording);
}

// An empty owner id counts as no owner, just like an absent one; adoptJob never registers an asset
// for such a job.
bool hasOwner(const E &job)
{
    return job.ownerUserId && !job.ownerUserId->isEmpty();
}

// Looks at the deletion state alone: a job in any other deletion state still counts as active in
// the path lookups.
bool isTombstoned(const E &job)
{
    return job.deletionState.value() == MediaJobDeletionState::tombstoned;
}

/// A recording the file check once judged broken, still waiting for the user's decision.
bool isMisjudgedCandidate(const E &job, const QString &ownerUserId)
{
    // The asset id has to be present because recheck dereferences it and uses it as the recorder's
    // session id.
    return job.ownerUserId == ownerUserId && job.assetId && isAppRecording(job)
        && job.uploadState.value() == storedText(MediaJobUploadState::ActionRequired)
        && job.actionRequiredReason.value() == storedText(MediaJobActionRequiredReason::FileInvalid)
        && job.localState.value() == MediaJobLocalState::invalid && !hasLocalDeletionIntent(job);
}

std::vector<E> jobsAt(const QString &path)
{
    db::Database *database = LocalDatabase::tryInstance();
    // An empty path is turned away before the query, which would otherwise match jobs that store
    // an empty path.
    if (!database || path.isEmpty())
        return {};
    return database->collection<E>().query().where(MediaUploadJobQueries::localPathEqualTo(path)).findAll();
}

/// What a sidecar adds to a job: each field only where the job has none yet.
bool fillFromSidecar(E &job, const PendingRecordingEntity &recording)
{
    // Stays false when the sidecar has nothing to add, which mergeSidecar takes as the sign that
    // the sidecar can go.
    bool taken = false;
    if ((!job.title || job.title->isEmpty()) && recording.title && !recording.title->isEmpty()) {
        job.title = recording.title;
        taken = true;
    }
    // Zero stands for an unknown length. A job with 0 and a sidecar with 42 ends at 42; a job with
    // 40 keeps its 40.
    if (job.durationSeconds == 0 && recording.durationSeconds > 0) {
        job.durationSeconds = recording.durationSeconds;
        taken = true;
    }
    if (!job.stoppedAt && recording.stoppedAt) {
        job.stoppedAt = recording.stoppedAt;
        taken = true;
    }
    return taken;
}

} // namespace

QString LegacyRecordingAdoption::recheckKey(const QString &ownerUserId)
{
    // One key per owner, so accounts on the same device are rechecked separately. Changing the
    // prefix would make the recheck run again for everyone.
    return QStringLiteral("recheck_misjudged_recordings_v168_") + ownerUserId;
}

LegacyRecordingAdoption::LegacyRecordingAdoption(time::Clock &clock, UploadAccountScope &scope, AudioAssetStore &assets,
    RecordingJobs &recordingJobs, UploadFolders &folders, prefs::Preferences &preferences,
    RecordingSnapshotSource snapshots, DurationMeasure measureDuration)
    : m_clock(clock)
    , m_scope(scope)
    , m_assets(assets)
    , m_recordingJobs(recordingJobs)
    , m_folders(folders)
    , m_preferences(preferences)
    , m_snapshots(std::move(snapshots))
    , m_measureDuration(std::move(measureDuration))
{
}

std::optional<E> LegacyRecordingAdoption::getActiveJobByLocalPath(const QString &path)
{
    // The temporary list lives until the loop ends, so the matching row can be moved out instead
    // of copied.
    for (E &job : jobsAt(path)) {
        if (!isTombstoned(job))
            return std::move(job);
    }
    return std::nullopt;
}

// One path can have both a tombstoned and an active job, which is why promoteSidecar asks for the
// tombstone before it looks for a job to merge into.
std::optional<E> LegacyRecordingAdoption::getTombstonedJobByLocalPath(const QString &path)
{
    for (E &job : jobsAt(path)) {
        if (isTombstoned(job))
            return std::move(job);
    }
    return std::nullopt;
}

// ---- Jobs without an asset, and jobs behind their asset ----

void LegacyRecordingAdoption::adoptLegacyRecordingAssets(const std::optional<QString> &ownerUserId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    // The rows are read into a list first, so the transactions run by adoptJob do not disturb the
    // iteration. Each row may be out of date by the time its turn comes.
    for (const E &job : database->collection<E>().query().findAll()) {
        if (ownerUserId && job.ownerUserId != ownerUserId)
            continue;
        // Resolving a path throws, for example, std::system_error when the file system fails.
        try {
            adoptJob(job);
        } catch (const std::exception &error) {
            log::write(
                QStringLiteral("[MediaUploadJobService] 원본 연결 복구 보류: ") + QString::fromUtf8(error.what()));
        }
    }
}

// Picks one of three ways. A job with a deletion intent only gets its path rebased, an owned app
// recording without an asset gets one, and an owned job with an asset follows it. Anything else is
// left untouched.
void LegacyRecordingAdoption::adoptJob(const E &job)
{
    db::Database &database = LocalDatabase::instance();
    const db::Collection<E> jobs = database.collection<E>();
    if (hasLocalDeletionIntent(job)) {
        // A recording being deleted keeps its deletion, but on the path where its file is on this device, so that
        // the deletion can find it.
        if (job.assetId || !hasOwner(job) || !isAppRecording(job))
            return;
        // A path under an older installation's container that ends in Documents/recordings/a.m4a
        // becomes recordings/a.m4a under the current documents root. Other paths come back
        // unchanged, and the comparison below then saves a transaction.
        const QString mapped = resolveLegacyRecordingPath(job.localPath.value(), m_assets.documentsRoot());
        if (mapped == job.localPath.value())
            return;
        database.writeTxn([&](db::WriteTxn &txn) {
            // The intent must still stand in the fresh row. If it was withdrawn meanwhile, the job
            // is an ordinary one again and the next run treats it as such.
            std::optional<E> row = jobs.get(job.id);
            if (!row || row->ownerUserId != job.ownerUserId || row->assetId
                || row->localPath.value() != job.localPath.value() || !hasLocalDeletionIntent(*row))
                return;
            row->localPath = mapped;
            jobs.put(txn, *row);
        });
        return;
    }
    // Entered when either the asset or the owner is missing; past this block both are present, so
    // followAsset can dereference them.
    if (!job.assetId || !hasOwner(job)) {
        if (!job.assetId && hasOwner(job) && isAppRecording(job))
            adoptAssetlessJob(job, *job.ownerUserId);
        return;
    }
    followAsset(job, *job.ownerUserId);
}

void LegacyRecordingAdoption::adoptAssetlessJob(const E &job, const QString &ownerUserId)
{
    const QString mapped = resolveLegacyRecordingPath(job.localPath.value(), m_assets.documentsRoot());
    // Without a file inside the owned folders there is nothing to register, and the job keeps its
    // stored path and state.
    if (!QFileInfo::exists(mapped) || !m_folders.isOwnedLocalPath(mapped))
        return;
    db::Database &database = LocalDatabase::instance();
    const db::Collection<E> jobs = database.collection<E>();
    // The asset is registered in the job's own transaction: a job that moved on meanwhile leaves no asset behind
    // that would keep its file from ever being deleted.
    database.writeTxn([&](db::WriteTxn &txn) {
        std::optional<E> row = jobs.get(job.id);
        // The stored path must be the one that `mapped` was derived from; otherwise the asset
        // would be registered for a file the job no longer names.
        if (!row || row->assetId || row->ownerUserId != ownerUserId || row->localPath.value() != job.localPath.value()
            || hasLocalDeletionIntent(*row))
            return;
        // The import comes first because the pin needs the asset id it returns. Both use the
        // transaction that also writes the job row.
        const MediaAssetEntity asset = m_assets.importLegacyPathInTxn(txn, mapped, ownerUserId);
        m_assets.pinForJobInTxn(txn, asset.assetId, row->mediaJobId.value(), ownerUserId);
        row->assetId = asset.assetId.value();
        row->localPath = mapped;
        // A job that was already uploaded also has its new asset linked to its server task. The
        // row carries the asset id and path by now, so the link is made from the updated values.
        if (ledger::isInState(*row, MediaJobUploadState::Completed) && row->serverTaskId)
            ledger::linkCompletedAssetInTxn(m_assets, txn, *row, *row->serverTaskId);
        jobs.put(txn, *row);
    });
}

void LegacyRecordingAdoption::followAsset(const E &job, const QString &ownerUserId)
{
    const std::optional<MediaAssetEntity> asset = m_assets.assetById(*job.assetId);
    // An asset of another owner is neither followed nor treated as missing. An absent asset passes
    // this test and is handled further down.
    if (asset && asset->ownerUserId.value() != ownerUserId)
        return;
    if (asset && asset->deletionState == MediaAssetDeletionState::present) {
        const QString file = m_assets.fileForAsset(*job.assetId, ownerUserId);
        if (job.localPath.value() == file)
            return;
        db::Database &database = LocalDatabase::instance();
        const db::Collection<E> jobs = database.collection<E>();
        database.writeTxn([&](db::WriteTxn &txn) {
            std::optional<E> row = jobs.get(job.id);
            // The file was looked up for one particular asset, so the path is written only while
            // the row still points at that asset.
            if (!row || row->assetId != job.assetId || row->ownerUserId != ownerUserId || hasLocalDeletionIntent(*row))
                return;
            row->localPath = file;
            jobs.put(txn, *row);
        });
        return;
    }
    // An asset on its way out is left to finish; only one that is gone leaves the job without its file.
    if (asset && asset->deletionState != MediaAssetDeletionState::deleted)
        return;
    // A completed upload no longer depends on the local file, so its state is not turned into a
    // demand on the user.
    if (ledger::isInState(job, MediaJobUploadState::Completed))
        return;
    // Reached when the asset is unknown or fully deleted. The three fields change together, so the
    // job never asks for action without giving the reason.
    m_recordingJobs.writeIfDeletionStateUnchanged(job.mediaJobId.value(), job.deletionState.value(), [](E &row) {
        row.localState = QString(MediaJobLocalState::missing);
        row.uploadState = storedText(MediaJobUploadState::ActionRequired);
        row.actionRequiredReason = storedText(MediaJobActionRequiredReason::FileMissing);
    });
}

// ---- Sidecars ----

QCoro::Task<void> LegacyRecordingAdoption::promoteSidecars(QString ownerUserId)
{
    if (ownerUserId.isEmpty() || !LocalDatabase::tryInstance())
        co_return;
    const std::optional<UploadAccountScopeToken> token = m_scope.capture(ownerUserId);
    if (!token)
        co_return;
    // Hidden files are listed too, since Qt leaves out names with a leading dot otherwise. Sorting
    // by name gives the same order on each run.
    const QFileInfoList entries = QDir(m_folders.recordingsDir()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Asked again before each file, because the account can change while the previous sidecar
        // is awaited.
        if (!m_scope.isCurrent(*token))
            co_return;
        if (!entry.fileName().endsWith(kSidecarSuffix))
            continue;
        // Stays true when promoteSidecar throws, so one failing sidecar does not keep the later
        // ones from their turn.
        bool goOn = true;
        try {
            QCoro::Task<bool> promoting = promoteSidecar(entry.filePath(), *token);
            goOn = co_await std::move(promoting);
        } catch (const std::exception &) {
            // The sidecar stays for the next start.
        }
        if (!goOn)
            co_return;
    }
}

// The path and the token are taken by value so that the coroutine frame holds its own copies while
// it is suspended.
QCoro::Task<bool> LegacyRecordingAdoption::promoteSidecar(QString sidecarPath, UploadAccountScopeToken token)
{
    const QString &owner = token.ownerUserId;
    const std::optional<TrustedSidecar> sidecar = readTrustedSidecar(sidecarPath, m_assets.ownedPaths(), m_clock.now());
    if (!sidecar || !sidecar->isFor(owner))
        co_return true;
    // A job may hold the path as the sidecar recorded it or the one used on this device, so each
    // lookup by path tries both.
    const QString &stored = sidecar->storedFilePath;
    const QString &mapped = sidecar->recording.filePath;

    // Tombstones are looked up before the file is checked, so the sidecar of a discarded recording
    // is removed even when its file is already gone.
    std::optional<E> tombstoned = getTombstonedJobByLocalPath(stored);
    if (!tombstoned)
        tombstoned = getTombstonedJobByLocalPath(mapped);
    if (tombstoned) {
        // The user threw the recording away: its description goes, and its file unless an asset still keeps it.
        m_folders.deleteFileBestEffort(sidecar->path);
        m_folders.deleteOwnedLocalCopy(mapped);
        co_return true;
    }
    if (!QFileInfo::exists(mapped))
        co_return true;

    // Without a local id the file name serves, less its last suffix: rec.1.m4a gives rec.1. The
    // same file yields the same id on each run, so a later pass finds the job instead of making a
    // second one.
    const QString mediaJobId
        = sidecar->recording.localId.isEmpty() ? QFileInfo(mapped).completeBaseName() : sidecar->recording.localId;
    db::Database &database = LocalDatabase::instance();
    std::optional<E> job
        = database.collection<E>().query().where(MediaUploadJobQueries::mediaJobIdEqualTo(mediaJobId)).findFirst();
    if (!job)
        job = getActiveJobByLocalPath(stored);
    if (!job)
        job = getActiveJobByLocalPath(mapped);
    if (job) {
        // A job of another owner, or of none, is left alone and so is the sidecar.
        if (job->ownerUserId == owner)
            mergeSidecar(*job, *sidecar, token);
        co_return true;
    }
    QCoro::Task<bool> promoting = promoteAsNewJob(*sidecar, mediaJobId, token);
    co_return co_await std::move(promoting);
}

void LegacyRecordingAdoption::mergeSidecar(
    const E &job, const TrustedSidecar &sidecar, const UploadAccountScopeToken &token)
{
    // A trial on a copy: if nothing would change, the sidecar is deleted without opening a
    // transaction.
    E filled = job;
    if (!fillFromSidecar(filled, sidecar.recording)) {
        m_folders.deleteFileBestEffort(sidecar.path);
        return;
    }
    db::Database &database = LocalDatabase::instance();
    const db::Collection<E> jobs = database.collection<E>();
    const bool stored = database.writeTxn([&](db::WriteTxn &txn) {
        // The job may have been found by its id alone, so the fresh row must also name one of the
        // sidecar's two paths. If not, nothing is written and the sidecar stays.
        std::optional<E> row = jobs.get(job.id);
        if (!row || !m_scope.isCurrent(token) || row->ownerUserId != token.ownerUserId || hasLocalDeletionIntent(*row)
            || (row->localPath.value() != sidecar.storedFilePath
                && row->localPath.value() != sidecar.recording.filePath))
            return false;
        // Filled again from the fresh row, because a field that was empty in the trial may have
        // been set since.
        fillFromSidecar(*row, sidecar.recording);
        jobs.put(txn, *row);
        return true;
    });
    // Deleted only after the transaction. If the app stops in between, the next pass finds nothing
    // left to add and removes the sidecar then.
    if (stored)
        m_folders.deleteFileBestEffort(sidecar.path);
}

QCoro::Task<bool> LegacyRecordingAdoption::promoteAsNewJob(
    TrustedSidecar sidecar, QString mediaJobId, UploadAccountScopeToken token)
{
    // Refers into the by-value parameter, which lives in the coroutine frame and so stays valid
    // across the await below.
    const PendingRecordingEntity &recording = sidecar.recording;
    const MediaFileInspection inspection = inspectMediaFile(recording.filePath);
    if (inspection.verdict == MediaFileVerdict::Missing)
        co_return true;
    // Every verdict other than usable and missing produces a job stored as invalid, so the
    // recording still shows up in the ledger.
    const bool usable = inspection.verdict == MediaFileVerdict::Usable;

    // No asset id is set here. A later run of adoptLegacyRecordingAssets sees an owned app
    // recording without an asset and can register its file.
    E job;
    job.mediaJobId = mediaJobId;
    job.ownerUserId = token.ownerUserId;
    job.sourceKind = storedText(MediaJobSourceKind::AppRecording);
    job.serverState = storedText(MediaJobServerState::None);
    job.originalDurability = QString(MediaJobDurability::devicePersistent);
    job.deletionState = QString(MediaJobDeletionState::none);
    job.localPath = recording.filePath;
    job.title = recording.title;
    job.createdAt = recording.createdAt;
    job.startedAt = recording.startedAt;
    job.stoppedAt = recording.stoppedAt;
    job.durationSeconds = recording.durationSeconds;
    job.fileSizeBytes = inspection.sizeBytes;
    job.uploadState = storedText(MediaJobUploadState::ActionRequired);
    if (usable) {
        job.localState = QString(MediaJobLocalState::available);
        job.actionRequiredReason = storedText(MediaJobActionRequiredReason::RecoveredRecording);
    } else {
        job.localState = QString(MediaJobLocalState::invalid);
        job.actionRequiredReason = storedText(MediaJobActionRequiredReason::FileInvalid);
        job.lastError = QStringLiteral("녹음이 비정상 종료되어 파일이 손상됐어요. 이 녹음은 업로드할 수 없어요.");
    }
    // The file is measured only when the sidecar gave no length.
    if (usable && job.durationSeconds == 0) {
        QCoro::Task<std::optional<double>> measuring = m_measureDuration(recording.filePath);
        const std::optional<double> measured = co_await std::move(measuring);
        // Rounded to whole seconds: 59.6 becomes 60, while 0.4 becomes 0 and so remains an unknown
        // length.
        if (measured && *measured > 0)
            job.durationSeconds = std::llround(*measured);
    }

    // Only `stored` deletes the sidecar, and only `accountChanged` stops the whole pass; `taken`
    // keeps the sidecar and lets the pass go on.
    enum class Outcome { stored, accountChanged, taken };
    db::Database &database = LocalDatabase::instance();
    const db::Collection<E> jobs = database.collection<E>();
    const Outcome outcome = database.writeTxn([&](db::WriteTxn &txn) {
        // Measuring may have suspended this coroutine, so the account is checked again right
        // before the write.
        if (!m_scope.isCurrent(token))
            return Outcome::accountChanged;
        // Another pass may have taken the id or the recording while the length was measured; this sidecar then
        // merges next time instead of making a second job of the same recording.
        if (jobs.query().where(MediaUploadJobQueries::mediaJobIdEqualTo(mediaJobId)).findFirst()
            || getActiveJobByLocalPath(sidecar.storedFilePath) || getActiveJobByLocalPath(recording.filePath))
            return Outcome::taken;
        jobs.put(txn, job);
        return Outcome::stored;
    });
    if (outcome == Outcome::stored)
        m_folders.deleteFileBestEffort(sidecar.path);
    co_return outcome != Outcome::accountChanged;
}

// ---- The one-time recheck ----

QCoro::Task<void> LegacyRecordingAdoption::recheckMisjudgedRecordingsOnce(QString ownerUserId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database || ownerUserId.isEmpty())
        co_return;
    const QString key = recheckKey(ownerUserId);
    if (m_preferences.getBool(key).value_or(false))
        co_return;
    // Collected before the first await, so the loop works on its own copies while rows may change.
    std::vector<E> candidates;
    for (E &job : database->collection<E>().query().findAll()) {
        if (isMisjudgedCandidate(job, ownerUserId))
            candidates.push_back(std::move(job));
    }
    // With no candidates this stays true, and the owner is marked as done at once.
    bool complete = true;
    for (const E &job : candidates) {
        bool answered = false;
        try {
            QCoro::Task<bool> rechecking = recheck(job, ownerUserId);
            answered = co_await std::move(rechecking);
        } catch (const std::exception &) {
            answered = false;
        }
        // The await comes before this line, so one unanswered recording keeps the preference unset
        // without cutting the others short.
        complete = complete && answered;
    }
    if (complete)
        m_preferences.setBool(key, true);
}

QCoro::Task<bool> LegacyRecordingAdoption::recheck(E job, QString ownerUserId)
{
    const QString assetId = *job.assetId;
    NativeRecordingSnapshotQuery query;
    query.ownerUserId = ownerUserId;
    query.filePath = m_assets.captureFileForAsset(assetId, ownerUserId);
    query.sessionId = assetId;
    query.assetId = assetId;
    QCoro::Task<std::optional<NativeRecordingSnapshot>> asking = m_snapshots(std::move(query));
    const std::optional<NativeRecordingSnapshot> snapshot = co_await std::move(asking);
    // A snapshot of another session says nothing about this recording, so it counts as unanswered.
    if (snapshot && snapshot->sessionId != assetId)
        co_return false;
    // No snapshot, or one in any other state, is still an answer: the job stays invalid and does
    // not hold the recheck open.
    if (!snapshot || (snapshot->state != u"completed" && snapshot->state != u"recovered"))
        co_return true;
    takeOverRecording(job, *snapshot);
    co_return true;
}

// Moves the job from invalid to committing, hands the snapshot to the ledger and goes back to
// invalid if that fails.
void LegacyRecordingAdoption::takeOverRecording(const E &job, const NativeRecordingSnapshot &snapshot)
{
    const QString mediaJobId = job.mediaJobId.value();
    // The deletion state as read before the recorder was asked: a job discarded meanwhile is not taken over.
    const QString deletionState = job.deletionState.value();
    const bool committing = m_recordingJobs.writeIfDeletionStateUnchanged(mediaJobId, deletionState, [](E &row) {
        if (row.localState.value() == MediaJobLocalState::invalid)
            row.localState = QString(MediaJobLocalState::committing);
    });
    if (!committing)
        return;
    // A take-over that fails leaves the job exactly as it was.
    const auto restore = [&] {
        // Undone only while the row is still committing under the same deletion state, so a state
        // written by someone else meanwhile is not overwritten.
        m_recordingJobs.writeIfDeletionStateUnchanged(mediaJobId, deletionState, [](E &row) {
            if (row.localState.value() == MediaJobLocalState::committing)
                row.localState = QString(MediaJobLocalState::invalid);
        });
    };
    std::optional<QString> accepted;
    try {
        accepted = m_recordingJobs.acceptNativeRecordingResult(mediaJobId, snapshot, true);
    } catch (...) {
        restore();
        // Passed on so that the recheck loop counts this recording as unanswered and the next run
        // tries it again.
        throw;
    }
    // A refusal without an exception also puts the job back, but recheck still reports it as
    // answered.
    if (!accepted)
        restore();
}

const state::ServiceProvider<LegacyRecordingAdoption> legacyRecordingAdoptionProvider { QStringLiteral(
                                                                                            "legacyRecordingAdoption"),
    state::Lifetime::KeepAlive, requireInstalled<LegacyRecordingAdoption>("the adoption of older recordings") };

} // namespace tavoni
