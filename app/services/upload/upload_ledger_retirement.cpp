/*
 * Removes jobs that are tombstoned, or completed and sighted, together with their hold on files or
 * assets, and sweeps leftover part files and extractions. A job is picked from a snapshot but
 * checked again inside the transaction that removes its row. The sweeps spare what stored jobs
 * still use: part files of acquiring jobs and, in a warm pass, extractions of jobs with a live
 * lease. With the database closed nothing is deleted, because nothing could tell which files are
 * in use.
 */
#include "app/services/upload/upload_ledger_retirement.h"

#include "app/data/local_database.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/legacy_recording_path.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/media_upload_job_writes.h"
#include "app/services/upload/upload_folders.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace tavoni {

namespace {

using E = MediaUploadJobEntity;

bool isTombstoned(const E &job)
{
    return job.deletionState.value() == MediaJobDeletionState::tombstoned;
}

bool isRetirable(const E &job)
{
    return isTombstoned(job) || isSightedCompleted(job);
}

} // namespace

UploadLedgerRetirement::UploadLedgerRetirement(UploadFolders &folders, AudioAssetStore &assets, time::Clock &clock)
    : m_folders(folders)
    , m_assets(assets)
    , m_clock(clock)
{
}

// Each job is handled on its own: a standard exception is logged and the loop moves on, leaving
// that job to a later pass.
void UploadLedgerRetirement::retireSightedOrTombstonedJobs()
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    const db::Collection<E> jobs = database->collection<E>();
    for (const E &job : jobs.query().findAll()) {
        if (!isRetirable(job))
            continue;
        try {
            const bool hasOwner = job.ownerUserId && !job.ownerUserId->isEmpty();
            if (!job.assetId || !hasOwner) {
                const bool legacy = job.sourceKind.value() == storedText(MediaJobSourceKind::AppRecording);
                // Without both an asset and an owner, the job's path is the only record of its
                // copy. The file therefore goes first, and the row stays if anything is left, so
                // that a later pass can still find it.
                if (!cleanupOwnedCopyForRetirement(job.localPath.value(), legacy))
                    continue;
                database->writeTxn([&](db::WriteTxn &txn) {
                    const std::optional<E> current = ledger::readJob(jobs, job.mediaJobId.value());
                    if (current && isRetirable(*current))
                        jobs.remove(txn, current->id);
                });
                continue;
            }
            const QString owner = *job.ownerUserId;
            // Releasing the asset and removing the row share one transaction, so the asset is
            // never left held by a job that no longer exists. A job that switched assets since the
            // snapshot is skipped.
            database->writeTxn([&](db::WriteTxn &txn) {
                const std::optional<E> current = jobs.get(job.id);
                if (!current || current->assetId != job.assetId || !isRetirable(*current))
                    return;
                const bool tombstoned = isTombstoned(*current);
                // The lecture keeps the recording once the job that sent it goes.
                if (!tombstoned && current->serverTaskId)
                    ledger::linkCompletedAssetInTxn(m_assets, txn, *current, *current->serverTaskId);
                // Linking precedes this release, so a completed job with server task "t1" hands
                // its asset to the lecture before letting go. A tombstoned job links nothing and
                // passes true here.
                m_assets.releaseForJobInTxn(txn, *current->assetId, current->mediaJobId.value(), owner, tombstoned);
                jobs.remove(txn, current->id);
            });
            // Runs after the transaction has returned, so files are collected on the basis of
            // releases already committed.
            m_assets.collectRequested(owner);
        } catch (const std::exception &error) {
            log::write(QStringLiteral("[MediaUploadJobService] 작업 은퇴 보류: ") + QString::fromUtf8(error.what()));
        }
    }
}

// True means the row may go: either the path is not one of the app's own copies and is left
// untouched, or nothing of the copy remains.
bool UploadLedgerRetirement::cleanupOwnedCopyForRetirement(const QString &localPath, bool legacyRecording)
{
    const QString path = legacyRecording ? resolveLegacyRecordingPath(localPath, m_assets.documentsRoot()) : localPath;
    if (!m_folders.isOwnedLocalPath(path))
        return true;
    m_folders.deleteOwnedLocalCopy(path);
    // For a copy named a.m4a this checks a.m4a, a.m4a.part and a.m4a.pending.json.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const QString &left :
        { absolute, absolute + QStringLiteral(".part"), absolute + QStringLiteral(".pending.json") }) {
        // QFileInfo::exists follows links and is false for a dangling one, so the link itself is
        // tested as well.
        if (QFileInfo::exists(left) || QFileInfo(left).isSymLink())
            return false;
    }
    return true;
}

void UploadLedgerRetirement::removePartFiles()
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    const QDir inbox(m_folders.inboxDir());
    QStringList prefixes;
    for (const E &job : database->collection<E>().query().findAll()) {
        if (job.localState.value() == MediaJobLocalState::acquiring)
            prefixes.append(partPrefixesFor(job));
    }
    for (const QString &name : inbox.entryList(QDir::Files | QDir::Hidden)) {
        if (name.endsWith(QStringLiteral(".part")) && !isPartFileOf(name, prefixes))
            m_folders.deleteFileBestEffort(inbox.filePath(name));
    }
}

// At a cold start the set stays empty, so no extraction is reported as running; a warm pass
// reports those whose job holds a live upload lease.
void UploadLedgerRetirement::removeLeftoverExtractions(bool coldStart)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    QSet<QString> running;
    if (!coldStart) {
        const time::Instant now = m_clock.now();
        for (const E &job : database->collection<E>().query().findAll()) {
            if (hasLiveUploadLease(job, now))
                running.insert(job.mediaJobId.value());
        }
    }
    m_folders.removeExtractions([&running](const QString &mediaJobId) { return running.contains(mediaJobId); });
}

} // namespace tavoni
