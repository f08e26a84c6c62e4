/*
 * Keeps the records that say which account owns an audio file, where the file lies and what still
 * uses it. A recording starts in createRecordingAsset with its capture active, and
 * acceptRecordingResultInTxn or finishCapture ends that; older files come in through
 * importLegacyPath. Jobs and lectures hold an asset through link rows, and dropping a link may set
 * deleteRequested. Files are not removed here: once its own transaction is over, a method hands
 * the work to m_deletion. The methods ending in InTxn write in the caller's transaction and start
 * no collection, so the caller has to see to that.
 */
#include "app/services/upload/audio_asset_store.h"

#include "app/data/local_database.h"
#include "app/data/media_asset_link_entity.h"
#include "app/services/installed_service.h"
#include "app/services/upload/audio_asset_rows.h"
#include "platform/db/database.h"
#include "platform/ids/ids.h"
#include "platform/paths/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace tavoni {

using namespace asset_rows;

namespace {

/// The path with every link resolved; a path that does not exist is a file-system error.
QString resolved(const QString &path)
{
    const std::filesystem::path canonical = std::filesystem::canonical(QFile::encodeName(path).toStdString());
    return QFile::decodeName(QByteArray::fromStdString(canonical.string()));
}

/// The resolved path when the file exists, else the normalised absolute one.
QString resolvedOrNormalized(const QString &path)
{
    std::error_code error;
    // The overload with an error code does not throw, so a file that does not exist yet still gets
    // a comparable path.
    const std::filesystem::path canonical
        = std::filesystem::canonical(QFile::encodeName(OwnedPaths::normalized(path)).toStdString(), error);
    if (error)
        return OwnedPaths::normalized(path);
    return QFile::decodeName(QByteArray::fromStdString(canonical.string()));
}

} // namespace

MediaAssetStateError::MediaAssetStateError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

// m_deletion refers to m_owned and its callback holds `this`, so the store must stay at one
// address for as long as it lives.
AudioAssetStore::AudioAssetStore(time::Clock &clock, ids::RandomSource &random, QString documentsRoot)
    : m_clock(clock)
    , m_random(random)
    , m_owned(std::move(documentsRoot))
    , m_deletion(m_owned, [this](const MediaAssetEntity &asset) { return deletionPaths(asset); })
{
}

// Picks the path without checking it. The salvaged copy goes first unless `original` is set, then
// the relative path, then the absolute one. Relative paths are joined to the present documents
// root, so they stay right when that folder moves.
QString AudioAssetStore::recordPath(const MediaAssetEntity &asset, bool original) const
{
    const auto join
        = [this](const QString &relative) { return QDir::cleanPath(documentsRoot() + QLatin1Char('/') + relative); };
    if (!original && asset.recoveredRelativePath)
        return join(*asset.recoveredRelativePath);
    if (asset.relativePath)
        return join(*asset.relativePath);
    return asset.localPath.value();
}

// Like recordPath, but a path built from a relative one must still lie under the documents root
// after its ".." parts are collapsed; otherwise it throws. An absolute localPath is returned
// unchecked.
QString AudioAssetStore::fileForRecord(const MediaAssetEntity &asset, bool original) const
{
    // Must follow the same choices as recordPath, or a joined path could go unchecked.
    const bool joined = (!original && asset.recoveredRelativePath) || asset.relativePath;
    const QString path = recordPath(asset, original);
    if (joined && !m_owned.relativeOf(path))
        throw MediaAssetStateError(QStringLiteral("원본 경로가 보관 영역 밖입니다."));
    return path;
}

// Names every file the asset may have left, whether or not it exists. deletePhase also uses this
// list to protect the files of other assets, so a new companion file of the recorder has to be
// added here for both purposes.
QStringList AudioAssetStore::deletionPaths(const MediaAssetEntity &asset) const
{
    const QString capture = fileForRecord(asset, true);
    const QString current = fileForRecord(asset, false);
    // The recorder writes its salvaged copy and manifests beside the capture, named by appending to its path.
    const QStringList bases { capture, current, capture + QStringLiteral(".recovered.aac"),
        capture + QStringLiteral(".recovered.aac.part") };
    QStringList paths;
    // Each base is taken with its three manifest names. The current file equals the capture or,
    // after a salvage, the ".recovered.aac" copy, so three different bases remain and give 12
    // paths.
    for (const QString &base : bases) {
        for (const QString &path : { base, base + QStringLiteral(".pending.json"),
                 base + QStringLiteral(".capture.json"), base + QStringLiteral(".capture.json.pending") }) {
            if (!paths.contains(path))
                paths.append(path);
        }
    }
    return paths;
}

// Makes the folder first and stores the record after it, so a folder that cannot be made leaves no
// record behind. The capture file itself is not created here.
MediaAssetEntity AudioAssetStore::createRecordingAsset(const QString &ownerUserId, const QString &extension)
{
    checkedOwner(ownerUserId);
    // "m4a" and ".m4a" are both accepted; the comparison is case-sensitive, so ".M4A" is refused.
    const QString dotted = extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension;
    if (dotted != QLatin1String(".m4a") && dotted != QLatin1String(".aac") && dotted != QLatin1String(".wav"))
        throw std::invalid_argument("extension: .m4a, .aac 또는 .wav만 쓸 수 있습니다.");
    const QString assetId = ids::newHexId32(m_random);
    const QString folder = documentsRoot() + QStringLiteral("/audio_assets/") + assetId;
    QString error;
    // The folder is limited to the owning user, and failing to set that counts as failing to
    // create it.
    if (!paths::ensureDir(folder, &error)
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw std::runtime_error((QStringLiteral("원본 보관 폴더를 만들 수 없습니다: ") + error).toStdString());
    const QString fileName = QStringLiteral("capture") + dotted;
    MediaAssetEntity asset;
    asset.assetId = assetId;
    asset.ownerUserId = ownerUserId;
    asset.localPath = folder + QLatin1Char('/') + fileName;
    asset.relativePath = QStringLiteral("audio_assets/") + assetId + QLatin1Char('/') + fileName;
    asset.sourceKind = QString(MediaAssetSourceKind::recording);
    asset.createdAt = m_clock.now();
    asset.deletionState = MediaAssetDeletionState::present;
    asset.revision = 0;
    // Keeps collectRequested and evictLecture away from the asset while the recorder is still
    // writing.
    asset.captureActive = true;
    asset.deleteRequested = false;
    db::Database &database = LocalDatabase::instance();
    database.writeTxn([&](db::WriteTxn &txn) { assets(database).put(txn, asset); });
    return asset;
}

// Ends a capture by fixing which file is its result: the capture itself or the salvaged copy
// beside it. Nothing is stored unless the recorder's paths and the byte count agree with the
// record and the disk. Returns the accepted path in the store's own form, not the resolved one.
QString AudioAssetStore::acceptRecordingResultInTxn(db::WriteTxn &txn, const QString &assetId,
    const QString &ownerUserId, const QString &resultPath, const QString &filePath, std::int64_t expectedBytes)
{
    checkedOwner(ownerUserId);
    db::Database &database = LocalDatabase::instance();
    MediaAssetEntity asset = requireIn(database, ownerUserId, assetId);
    const QString capture = fileForRecord(asset, true);
    const auto ownedHere
        = [this](const QString &path) { return m_owned.isOwned(path) && QFileInfo(path).dir().exists(); };
    // Paths are compared with links resolved, so two spellings of one file agree. Resolving needs
    // the file to exist: the capture must still be there even when the salvaged copy is the
    // result, or a file-system error is thrown.
    if (!ownedHere(capture) || resolved(filePath) != resolved(capture))
        throw MediaAssetStateError(QStringLiteral("녹음 결과의 원본 경로가 다릅니다."));
    const QString captureReal = resolved(capture);
    const QString resultReal = resolved(resultPath);
    const QString salvaged = capture + QStringLiteral(".recovered.aac");
    QString accepted;
    // For "capture.m4a" just two results can pass: that file, or "capture.m4a.recovered.aac" in
    // the same folder.
    if (resultReal == captureReal)
        accepted = capture;
    else if (resultReal == captureReal + QStringLiteral(".recovered.aac"))
        accepted = salvaged;
    else
        throw MediaAssetStateError(QStringLiteral("복구 파일이 같은 녹음의 보관 경로가 아닙니다."));
    paths::FileStamp stamp;
    // The size on disk must be exactly what the recorder reported, and an empty recording is
    // refused.
    if (!ownedHere(accepted) || expectedBytes <= 0 || m_owned.stat(accepted, &stamp) != paths::BelowOutcome::done
        || stamp.size != expectedBytes)
        throw MediaAssetStateError(QStringLiteral("확정된 녹음 파일을 확인할 수 없습니다."));
    // Left empty when the capture is the result, which also clears a salvaged path from an earlier
    // acceptance. Otherwise recordPath prefers the salvaged copy from now on.
    asset.recoveredRelativePath
        = accepted == capture ? std::nullopt : std::optional<QString>(*m_owned.relativeOf(accepted));
    asset.captureActive = false;
    asset.revision += 1;
    assets(database).put(txn, asset);
    return accepted;
}

// Ends the capture without choosing a result file; with `discard` it also asks for deletion. An
// unknown asset is ignored, but another account's asset throws.
void AudioAssetStore::finishCapture(const QString &assetId, const QString &ownerUserId, bool discard)
{
    checkedOwner(ownerUserId);
    db::Database &database = LocalDatabase::instance();
    database.writeTxn([&](db::WriteTxn &txn) {
        std::optional<MediaAssetEntity> asset = findAsset(database, assetId);
        if (!asset)
            return;
        if (asset->ownerUserId.value() != ownerUserId)
            throw MediaAssetStateError(QStringLiteral("원본 소유 계정이 다릅니다."));
        // A deletion already under way is not touched.
        if (asset->deletionState != MediaAssetDeletionState::present)
            return;
        asset->captureActive = false;
        // An earlier delete request is kept: ending a capture without discarding does not withdraw
        // it.
        asset->deleteRequested = asset->deleteRequested || discard;
        asset->revision += 1;
        assets(database).put(txn, *asset);
    });
    // Run after the transaction, since the collection opens its own. It covers all the owner's
    // waiting assets, not just this one.
    m_deletion.collectRequested(ownerUserId);
}

// Ties an asset to one use. The asset must be usable by the owner, so one that is being deleted
// cannot gain a new link.
void AudioAssetStore::linkInTxn(db::WriteTxn &txn, const QString &assetId, const QString &kind,
    const QString &ownerUserId, const QString &referenceId)
{
    checkedOwner(ownerUserId);
    db::Database &database = LocalDatabase::instance();
    MediaAssetEntity asset = requireIn(database, ownerUserId, assetId);
    const std::optional<MediaAssetLinkEntity> existing = findLink(database, ownerUserId, kind, referenceId);
    if (existing) {
        // Linking the same pair again is harmless and changes nothing, not even the revision.
        if (existing->assetId.value() == assetId)
            return;
        throw MediaAssetStateError(QStringLiteral("같은 사용 관계의 원본을 조용히 바꿀 수 없습니다."));
    }
    MediaAssetLinkEntity link;
    link.linkKey = MediaAssetLinkEntity::keyFor(ownerUserId, kind, referenceId);
    link.assetId = assetId;
    link.ownerUserId = ownerUserId;
    link.kind = kind;
    link.referenceId = referenceId;
    links(database).put(txn, link);
    asset.revision += 1;
    assets(database).put(txn, asset);
}

// The pin is a link of kind "job"; while it exists, the asset cannot be claimed for deletion.
void AudioAssetStore::pinForJobInTxn(
    db::WriteTxn &txn, const QString &assetId, const QString &mediaJobId, const QString &ownerUserId)
{
    linkInTxn(txn, assetId, MediaAssetLinkKind::job, ownerUserId, mediaJobId);
}

// Drops the job's pin if there is one. It returns quietly for an unknown or foreign asset and,
// unlike pinning, accepts one in any deletion state.
void AudioAssetStore::releaseForJobInTxn(db::WriteTxn &txn, const QString &assetId, const QString &mediaJobId,
    const QString &ownerUserId, bool deleteIfUnreferenced)
{
    checkedOwner(ownerUserId);
    db::Database &database = LocalDatabase::instance();
    std::optional<MediaAssetEntity> asset = findAsset(database, assetId);
    if (!asset || asset->ownerUserId.value() != ownerUserId)
        return;
    const std::optional<MediaAssetLinkEntity> pin
        = findLink(database, ownerUserId, MediaAssetLinkKind::job, mediaJobId);
    // The key leaves out the asset, so the found pin may belong to a different one; that pin
    // stays.
    if (pin && pin->assetId.value() == assetId)
        links(database).remove(txn, pin->id);
    // Just marks the asset. collectRequested removes the files later and still waits for any other
    // link, and passing false does not take back an earlier request.
    if (deleteIfUnreferenced)
        asset->deleteRequested = true;
    asset->revision += 1;
    assets(database).put(txn, *asset);
}

void AudioAssetStore::linkLectureInTxn(
    db::WriteTxn &txn, const QString &assetId, const QString &ownerUserId, const QString &taskId)
{
    linkInTxn(txn, assetId, MediaAssetLinkKind::lecture, ownerUserId, taskId);
}

void AudioAssetStore::linkLecture(const QString &assetId, const QString &ownerUserId, const QString &taskId)
{
    checkedOwner(ownerUserId);
    LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) { linkLectureInTxn(txn, assetId, ownerUserId, taskId); });
}

// Gives the lecture's playable file, or nothing when the link, a usable asset or the file is
// missing. Callers need not tell these cases apart, but a recorded path outside the documents root
// still throws.
std::optional<QString> AudioAssetStore::resolveLecture(const QString &ownerUserId, const QString &taskId)
{
    checkedOwner(ownerUserId);
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return std::nullopt;
    const std::optional<MediaAssetLinkEntity> link
        = findLink(*database, ownerUserId, MediaAssetLinkKind::lecture, taskId);
    if (!link)
        return std::nullopt;
    const std::optional<MediaAssetEntity> asset = findAsset(*database, link->assetId);
    if (!asset || asset->ownerUserId.value() != ownerUserId || asset->deletionState != MediaAssetDeletionState::present)
        return std::nullopt;
    const QString file = fileForRecord(*asset, false);
    if (!QFileInfo::exists(file))
        return std::nullopt;
    return file;
}

// Finds the asset behind a path about to be used. An unregistered file outside the assets folder
// gives an empty result and may be used as an ordinary file; one inside that folder must have a
// record, so there it throws.
std::optional<MediaAssetEntity> AudioAssetStore::assetForUseAtPath(
    const QString &path, const std::optional<QString> &ownerUserId)
{
    const QString root = resolvedOrNormalized(documentsRoot());
    const QString file = resolvedOrNormalized(path);
    // The closing slash keeps a neighbour such as "audio_assets_old" from counting as inside.
    const QString assetsFolder = root + QStringLiteral("/audio_assets/");
    const bool insideAssets = file.startsWith(assetsFolder);
    db::Database *database = LocalDatabase::tryInstance();
    if (!database) {
        // Without a database ownership cannot be looked up, so a path inside the assets folder is
        // refused and not passed off as unregistered.
        if (!insideAssets)
            return std::nullopt;
        throw MediaAssetStateError(QStringLiteral("원본 소유 저장소를 확인할 수 없습니다."));
    }
    std::optional<MediaAssetEntity> asset;
    if (file.startsWith(root + QLatin1Char('/'))) {
        // With the root "/data/docs", 10 characters long, mid(11) turns
        // "/data/docs/audio_assets/ab12/capture.m4a" into "audio_assets/ab12/capture.m4a", the
        // form stored in the records.
        const QString relative = file.mid(root.size() + 1);
        asset = assets(*database).query().where(MediaAssetQueries::relativePathEqualTo(relative)).findFirst();
        if (!asset)
            asset = assets(*database)
                        .query()
                        .where(MediaAssetQueries::recoveredRelativePathEqualTo(relative))
                        .findFirst();
    }
    // Last try, by the absolute path as recorded. Links are not resolved here, because localPath
    // was stored without resolving them.
    if (!asset)
        asset = assets(*database)
                    .query()
                    .where(MediaAssetQueries::localPathEqualTo(OwnedPaths::normalized(path)))
                    .findFirst();
    if (!asset) {
        if (!insideAssets)
            return std::nullopt;
        throw MediaAssetStateError(QStringLiteral("등록되지 않은 원본 보관소 파일입니다."));
    }
    // Checked after the lookup, so files that belong to no asset can be used without a known
    // account.
    if (!ownerUserId || ownerUserId->isEmpty())
        throw MediaAssetStateError(QStringLiteral("원본 소유 계정을 확인할 수 없습니다."));
    checkUsable(*asset, *ownerUserId);
    return asset;
}

// The file to use now: the salvaged copy if one was accepted, else the capture.
QString AudioAssetStore::fileForAsset(const QString &assetId, const QString &ownerUserId)
{
    checkedOwner(ownerUserId);
    return fileForRecord(requireIn(LocalDatabase::instance(), ownerUserId, assetId), false);
}

// The recorder's own file, even after a salvaged copy was accepted.
QString AudioAssetStore::captureFileForAsset(const QString &assetId, const QString &ownerUserId)
{
    checkedOwner(ownerUserId);
    return fileForRecord(requireIn(LocalDatabase::instance(), ownerUserId, assetId), true);
}

MediaAssetEntity AudioAssetStore::importLegacyPath(const QString &path, const QString &ownerUserId)
{
    checkedOwner(ownerUserId);
    return LocalDatabase::instance().writeTxn(
        [&](db::WriteTxn &txn) { return importLegacyPathInTxn(txn, path, ownerUserId); });
}

// Registers a file already in the app's storage where it lies, without moving or copying it. Its
// folder must exist, but the file itself is not looked for.
MediaAssetEntity AudioAssetStore::importLegacyPathInTxn(
    db::WriteTxn &txn, const QString &path, const QString &ownerUserId)
{
    checkedOwner(ownerUserId);
    const QString absolute = OwnedPaths::normalized(path);
    if (!m_owned.isOwned(absolute) || !QFileInfo(absolute).dir().exists())
        throw std::invalid_argument("앱 보관 영역 밖의 파일은 원본 소유권으로 등록할 수 없습니다.");
    const QString relative = *m_owned.relativeOf(absolute);
    db::Database &database = LocalDatabase::instance();
    std::optional<MediaAssetEntity> existing
        = assets(database).query().where(MediaAssetQueries::relativePathEqualTo(relative)).findFirst();
    // Importing the same path twice returns the first record, so one file does not get two owners.
    // It throws if that record belongs to another account or is being deleted.
    if (existing) {
        checkUsable(*existing, ownerUserId);
        return *existing;
    }
    MediaAssetEntity asset;
    asset.assetId = ids::newHexId32(m_random);
    asset.ownerUserId = ownerUserId;
    asset.localPath = absolute;
    asset.relativePath = relative;
    asset.sourceKind = QString(MediaAssetSourceKind::legacy);
    asset.createdAt = m_clock.now();
    asset.deletionState = MediaAssetDeletionState::present;
    assets(database).put(txn, asset);
    return asset;
}

// ---- what leads to a deletion

std::int64_t AudioAssetStore::unlinkLecture(const QString &ownerUserId, const QString &taskId)
{
    checkedOwner(ownerUserId);
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return 0;
    // Removing the link and asking for the deletion are one transaction, so the asset cannot end
    // up unlinked with its request lost.
    database->writeTxn([&](db::WriteTxn &txn) {
        const std::optional<MediaAssetLinkEntity> link
            = findLink(*database, ownerUserId, MediaAssetLinkKind::lecture, taskId);
        if (!link)
            return;
        links(*database).remove(txn, link->id);
        // `link` is a copy read before the removal, so its asset id can still be used.
        std::optional<MediaAssetEntity> asset = findAsset(*database, link->assetId);
        if (!asset || asset->ownerUserId.value() != ownerUserId)
            return;
        asset->deleteRequested = true;
        asset->revision += 1;
        assets(*database).put(txn, *asset);
    });
    // If a job still pins the asset, its files stay until a collection after the pin is released.
    // Without a link this still finishes the owner's other waiting deletions.
    return m_deletion.collectRequested(ownerUserId);
}

// Frees a lecture's file at once or not at all: it claims the asset itself and leaves no request
// behind when it cannot. The lecture link stays, but resolveLecture gives nothing for it once the
// asset is no longer "present".
std::int64_t AudioAssetStore::evictLecture(const QString &ownerUserId, const QString &taskId)
{
    checkedOwner(ownerUserId);
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return 0;
    const std::optional<MediaAssetEntity> claimed
        = database->writeTxn([&](db::WriteTxn &txn) -> std::optional<MediaAssetEntity> {
              const std::optional<MediaAssetLinkEntity> link
                  = findLink(*database, ownerUserId, MediaAssetLinkKind::lecture, taskId);
              if (!link)
                  return std::nullopt;
              std::optional<MediaAssetEntity> asset = findAsset(*database, link->assetId);
              if (!asset || asset->ownerUserId.value() != ownerUserId || asset->captureActive
                  || asset->deletionState != MediaAssetDeletionState::present)
                  return std::nullopt;
              // Another job or lecture still needs the file.
              if (links(*database).query().where(MediaAssetLinkQueries::assetIdEqualTo(asset->assetId)).count() != 1)
                  return std::nullopt;
              asset->deletionState = MediaAssetDeletionState::deleting;
              asset->revision += 1;
              assets(*database).put(txn, *asset);
              return asset;
          });
    if (!claimed)
        return 0;
    // collectRequested, which normally reports this step, is bypassed here.
    m_deletion.step(AssetDeletionStep::claimed, claimed->assetId);
    return m_deletion.deleteClaimed(claimed->id, claimed->assetId);
}

// Drops the account's lecture links and asks for all its assets to go. Job pins are kept, so a
// file an upload still holds outlives this call and goes in a later collection.
std::int64_t AudioAssetStore::clearAccount(const QString &ownerUserId)
{
    checkedOwner(ownerUserId);
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return 0;
    database->writeTxn([&](db::WriteTxn &txn) {
        links(*database)
            .query()
            .where(MediaAssetLinkQueries::ownerUserIdEqualTo(ownerUserId)
                && db::eq(&MediaAssetLinkEntity::kind, QString(MediaAssetLinkKind::lecture)))
            .removeAll(txn);
        for (MediaAssetEntity asset :
            assets(*database).query().where(MediaAssetQueries::ownerUserIdEqualTo(ownerUserId)).findAll()) {
            // Set on assets still being captured as well: the collection below passes them over,
            // and finishCapture starts another one.
            asset.deleteRequested = true;
            asset.revision += 1;
            assets(*database).put(txn, asset);
        }
    });
    return m_deletion.collectRequested(ownerUserId);
}

// Lists the files of all owners' assets in any deletion state. After a salvage both the copy and
// the original capture are in the set; otherwise the two inserts give the same path once.
QSet<QString> AudioAssetStore::protectedPaths()
{
    QSet<QString> paths;
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return paths;
    for (const MediaAssetEntity &asset : assets(*database).query().findAll()) {
        paths.insert(fileForRecord(asset, false));
        paths.insert(fileForRecord(asset, true));
    }
    return paths;
}

std::optional<MediaAssetEntity> AudioAssetStore::assetById(const QString &assetId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return std::nullopt;
    return findAsset(*database, assetId);
}

const state::ServiceProvider<AudioAssetStore> audioAssetStoreProvider { QStringLiteral("audioAssetStore"),
    state::Lifetime::KeepAlive, requireInstalled<AudioAssetStore>("the audio asset store") };

} // namespace tavoni
