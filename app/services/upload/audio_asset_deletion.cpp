/*
 * Removes the stored files of audio assets in separate transactions, so that an interrupted
 * deletion leaves a record from which it can go on. collectRequested claims an asset by setting it
 * to "deleting"; deleteClaimed then has journalPhase store what the files look like and
 * deletePhase remove those that still match. The asset's deletionState and deletionManifest carry
 * the progress between these steps, and retryPendingDeletions comes back in at deleteClaimed. No
 * file is removed before both the claim and the journal are stored.
 */
#include "app/services/upload/audio_asset_deletion.h"

#include "app/core/protected_paths.h"
#include "app/data/local_database.h"
#include "app/data/media_upload_job_entity.h"
#include "app/data/media_upload_job_states.h"
#include "app/services/upload/audio_asset_rows.h"
#include "app/services/upload/audio_asset_store.h"
#include "platform/log/log.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <filesystem>

namespace tavoni {

using namespace asset_rows;

namespace {

/// A job still reading or about to clean up its file: its paths must survive another asset's deletion.
bool jobKeepsFiles(const QString &deletionState)
{
    return deletionState == MediaJobDeletionState::none || deletionState == MediaJobDeletionState::deleteRequested
        || deletionState == MediaJobDeletionState::remoteCleanupPending;
}

const QString kAssetsFolder = QStringLiteral("audio_assets");

/// Whether the record is still the claimed asset a deletion phase may act on.
bool stillClaimed(const std::optional<MediaAssetEntity> &asset, const QString &assetId)
{
    // The asset id is compared although the record was fetched by its own id, so a record that now
    // holds another asset is not acted on.
    return asset && asset->assetId.value() == assetId && asset->deletionState == MediaAssetDeletionState::deleting
        && !asset->captureActive;
}

} // namespace

// Keeps a reference to `owned`, not a copy: it must outlive this object.
AudioAssetDeletion::AudioAssetDeletion(const OwnedPaths &owned, PathsOf pathsOf)
    : m_owned(owned)
    , m_pathsOf(std::move(pathsOf))
{
}

void AudioAssetDeletion::step(AssetDeletionStep step, const QString &assetId) const
{
    if (m_stepHook)
        m_stepHook(step, assetId);
}

// Works in two passes: candidates are listed by a plain read, then each is claimed in a
// transaction of its own and deleted at once. An asset that cannot be claimed is passed over
// without holding up the others.
std::int64_t AudioAssetDeletion::collectRequested(const QString &ownerUserId)
{
    checkedOwner(ownerUserId);
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return 0;
    QStringList candidates;
    for (const MediaAssetEntity &asset :
        assets(*database).query().where(MediaAssetQueries::ownerUserIdEqualTo(ownerUserId)).findAll()) {
        // Assets already "deleting" are taken even without a delete request, since evictLecture
        // claims without setting one.
        if (!asset.captureActive && asset.deletionState != MediaAssetDeletionState::deleted
            && (asset.deleteRequested || asset.deletionState == MediaAssetDeletionState::deleting))
            candidates.append(asset.assetId);
    }
    std::int64_t freed = 0;
    for (const QString &assetId : candidates) {
        step(AssetDeletionStep::beforeClaim, assetId);
        // The record is read again inside the transaction, because the listed copy may be out of
        // date by now: an earlier round or the step hook has run in between.
        const std::optional<std::int64_t> claimed
            = database->writeTxn([&](db::WriteTxn &txn) -> std::optional<std::int64_t> {
                  std::optional<MediaAssetEntity> asset = findAsset(*database, assetId);
                  if (!asset || asset->ownerUserId.value() != ownerUserId || asset->captureActive)
                      return std::nullopt;
                  // Claimed by an earlier run that did not finish: go on from there without
                  // storing the claim or raising the revision a second time.
                  if (asset->deletionState == MediaAssetDeletionState::deleting)
                      return asset->id;
                  // Any remaining link, from a job or a lecture, keeps the file. The request stays
                  // on the record, so a later collection can claim the asset once its last link is
                  // gone.
                  if (asset->deletionState != MediaAssetDeletionState::present || !asset->deleteRequested
                      || links(*database).query().where(MediaAssetLinkQueries::assetIdEqualTo(assetId)).count() > 0)
                      return std::nullopt;
                  asset->deletionState = MediaAssetDeletionState::deleting;
                  asset->revision += 1;
                  assets(*database).put(txn, *asset);
                  return asset->id;
              });
        if (!claimed)
            continue;
        step(AssetDeletionStep::claimed, assetId);
        freed += deleteClaimed(*claimed, assetId);
    }
    return freed;
}

std::int64_t AudioAssetDeletion::retryPendingDeletions()
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return 0;
    std::int64_t freed = 0;
    for (const MediaAssetEntity &asset :
        assets(*database)
            .query()
            .where(MediaAssetQueries::deletionStateEqualTo(MediaAssetDeletionState::deleting))
            .findAll())
        freed += deleteClaimed(asset.id, asset.assetId);
    return freed;
}

// Works from the records to the disk: it gathers the folder names still in use, then tries to
// remove the other real folders directly under the assets folder. Assets in the middle of a
// deletion count as users too.
void AudioAssetDeletion::removeEmptyAssetFolders()
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    // A folder named by a present asset may be about to receive its capture; every other one is a leftover.
    QSet<QString> used;
    for (const MediaAssetEntity &asset : assets(*database).query().findAll()) {
        if (asset.deletionState == MediaAssetDeletionState::deleted)
            continue;
        used.insert(asset.assetId.value());
        // The folder is also taken from the recorded paths, as an imported asset's file may lie in
        // a folder not named after its id. "audio_assets/ab12/capture.m4a" has three segments and
        // keeps "ab12"; "audio_assets/a.wav" has two and names no folder.
        for (const std::optional<QString> &relative : { asset.relativePath, asset.recoveredRelativePath }) {
            const QStringList segments = relative.value_or(QString()).split(QLatin1Char('/'));
            if (segments.size() > 2 && segments.first() == kAssetsFolder)
                used.insert(segments.at(1));
        }
    }
    const QString folder = m_owned.documentsRoot() + QLatin1Char('/') + kAssetsFolder;
    // A link in place of the assets folder is not followed, so nothing outside it is listed or
    // removed.
    if (QFileInfo(folder).isSymLink() || !QFileInfo(folder).isDir())
        return;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!entry.isSymLink() && !used.contains(entry.fileName()))
            m_owned.removeEmptyFolder(folder + QLatin1Char('/') + entry.fileName());
    }
}

void AudioAssetDeletion::removeOwnFolder(const QString &assetId) const
{
    // The recorder writes only inside the folder the asset was given: once its files are gone, the folder is all
    // that is left of it.
    if (assetId.isEmpty() || assetId.contains(QLatin1Char('/')) || assetId.startsWith(QLatin1Char('.')))
        return;
    m_owned.removeEmptyFolder(m_owned.documentsRoot() + QLatin1Char('/') + kAssetsFolder + QLatin1Char('/') + assetId);
}

std::int64_t AudioAssetDeletion::deleteClaimed(std::int64_t recordId, const QString &assetId)
{
    // Both handlers return 0 and leave the stored claim alone, so a later collection or retry
    // finds the asset again. Other exceptions go on to the caller.
    try {
        if (!journalPhase(recordId, assetId))
            return 0;
        step(AssetDeletionStep::journalled, assetId);
        const std::int64_t freed = deletePhase(recordId, assetId);
        // Tried even when deletePhase left files behind, because a folder that still holds
        // something is not removed.
        removeOwnFolder(assetId);
        return freed;
    } catch (const std::filesystem::filesystem_error &) {
        return 0;
    } catch (const MediaAssetStateError &error) {
        log::write(QStringLiteral("[AudioAssetStore] 원본 삭제 보류: ") + error.message());
        return 0;
    }
}

// Returns true when a journal is stored, be it new or from an earlier try, and false when the
// deletion must not go on.
bool AudioAssetDeletion::journalPhase(std::int64_t recordId, const QString &assetId)
{
    db::Database &database = LocalDatabase::instance();
    return database.writeTxn([&](db::WriteTxn &txn) {
        std::optional<MediaAssetEntity> asset = assets(database).get(recordId);
        if (!stillClaimed(asset, assetId))
            return false;
        // A journal written before an interruption already describes the files as they were at the claim.
        if (asset->deletionManifest)
            return true;
        QList<DeletionManifestFile> files;
        for (const QString &path : m_pathsOf(*asset)) {
            paths::FileStamp stamp;
            switch (m_owned.stat(path, &stamp)) {
            case paths::BelowOutcome::done:
                files.append({ *m_owned.relativeOf(path), stamp.size, stamp.modifiedMicros, stamp.changedMicros });
                break;
            // A file that does not exist now is left out of the journal, so one that appears at
            // this path later is not deleted on the strength of it.
            case paths::BelowOutcome::missing:
                break;
            default:
                // A folder, a link (here or on the way) or an unreadable entry: nothing of this asset is touched.
                return false;
            }
        }
        // Stored even when no file was found, since the delete phase works from the journal and
        // not from the disk.
        asset->deletionManifest = encodeDeletionManifest(files);
        assets(database).put(txn, *asset);
        return true;
    });
}

// Deletes the journalled files that pass all checks and returns the bytes freed. The asset becomes
// "deleted" unless some file was blocked.
std::int64_t AudioAssetDeletion::deletePhase(std::int64_t recordId, const QString &assetId)
{
    db::Database &database = LocalDatabase::instance();
    // The protected set is read and the files removed in one transaction, so no write can come in between.
    return database.writeTxn([&](db::WriteTxn &txn) -> std::int64_t {
        std::optional<MediaAssetEntity> asset = assets(database).get(recordId);
        if (!stillClaimed(asset, assetId))
            return 0;
        const std::optional<QList<DeletionManifestFile>> journal
            = decodeDeletionManifest(asset->deletionManifest.value_or(QString()));
        if (!journal) {
            // Nothing tells any more which files were this asset's: they stay, and the deletions after it go on.
            log::write(QStringLiteral("[AudioAssetStore] 원본 삭제 기록을 읽을 수 없어 건너뜀: ") + assetId);
            // The asset stays "deleting" with the same journal, so each later try ends here again.
            return 0;
        }
        // The journal alone does not decide: a path in it must also be one the record leads to
        // now.
        const QStringList ownPaths = m_pathsOf(*asset);
        QSet<QString> kept;
        for (const MediaAssetEntity &other : assets(database).query().findAll()) {
            // The asset itself is left out, or its own files would all count as protected.
            if (other.assetId.value() == assetId || other.deletionState == MediaAssetDeletionState::deleted)
                continue;
            for (const QString &path : m_pathsOf(other))
                kept.insert(path);
        }
        for (const MediaUploadJobEntity &job : database.collection<MediaUploadJobEntity>().query().findAll()) {
            // This asset's own jobs do not protect its files.
            if (job.assetId == std::optional<QString>(assetId) || !jobKeepsFiles(job.deletionState))
                continue;
            // Normalised to the form the other paths have, as the set is compared by path text.
            kept.insert(OwnedPaths::normalized(job.localPath));
            if (job.importSourcePath && !job.importSourcePath->isEmpty())
                kept.insert(OwnedPaths::normalized(*job.importSourcePath));
        }
        std::int64_t freed = 0;
        bool blocked = false;
        for (const DeletionManifestFile &file : *journal) {
            const std::optional<QString> path = m_owned.joined(file.relativePath);
            // One doubtful path blocks the final state but not the files after it. The missing
            // path is tested first because the other checks dereference it.
            if (!path || !ownPaths.contains(*path) || !m_owned.isOwned(*path) || isProtectedPath(*path, kept)) {
                blocked = true;
                continue;
            }
            // A file that is gone, or was replaced since the journal (another kind, size or time), is left alone.
            switch (m_owned.deleteFile(*path, { file.size, file.modified, file.changed })) {
            case paths::BelowOutcome::done:
                freed += file.size;
                step(AssetDeletionStep::fileDeleted, assetId);
                break;
            // Neither case blocks: the journalled file no longer exists, so there is nothing left
            // to retry for it.
            case paths::BelowOutcome::missing:
            case paths::BelowOutcome::refused:
                break;
            case paths::BelowOutcome::failed:
                blocked = true;
                break;
            }
        }
        step(AssetDeletionStep::filesDeleted, assetId);
        // The asset stays "deleting" for another try. If a 3000-byte file was deleted and a
        // 200-byte one failed, this returns 3000; next time the first is missing and adds nothing,
        // and the second adds its 200.
        if (blocked)
            return freed;
        asset->deletionState = MediaAssetDeletionState::deleted;
        asset->revision += 1;
        assets(database).put(txn, *asset);
        return freed;
    });
}

} // namespace tavoni
