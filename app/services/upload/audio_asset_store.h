#pragma once

#include "app/data/media_asset_entity.h"
#include "app/services/upload/audio_asset_deletion.h"
#include "app/services/upload/owned_paths.h"
#include "platform/db/transaction.h"
#include "platform/ids/random_source.h"
#include "platform/paths/app_paths.h"
#include "platform/state/service.h"
#include "platform/time/clock.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tavoni {

/// The asset store refused an operation because of what is stored (a missing or foreign asset, an asset being
/// deleted, a path that does not belong to the asset). Blank owners and bad arguments are std::invalid_argument.
class MediaAssetStateError : public std::runtime_error
{
public:
    explicit MediaAssetStateError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

/// The registry of the source media files the app owns on this device: the capture of every recording and the
/// older files taken over later, each one asset of one account. Upload jobs pin the asset they need and finished
/// lectures link the asset holding their audio; an asset is deleted only once nothing uses it and it is out of
/// capture; the files then go through `AudioAssetDeletion`.
///
/// Everything runs synchronously on the UI thread over the one open local database; operations ending in InTxn run
/// inside the caller's write transaction (their errors abort it), the others open their own. Every operation taking
/// an owner refuses a blank one with std::invalid_argument before anything is written.
class AudioAssetStore
{
public:
    using DeletionStep = AssetDeletionStep;
    using StepHook = AudioAssetDeletion::StepHook;

    AudioAssetStore(time::Clock &clock, ids::RandomSource &random, QString documentsRoot = paths::dataRoot());
    // The deletion holds the owned-path guard and the store's file rules by reference.
    AudioAssetStore(const AudioAssetStore &) = delete;
    AudioAssetStore &operator=(const AudioAssetStore &) = delete;

    /// The folder all relative paths of the store start from.
    const QString &documentsRoot() const { return m_owned.documentsRoot(); }
    /// The owned-path guard the store deletes through.
    const OwnedPaths &ownedPaths() const { return m_owned; }

    /// A new asset in capture, with its folder "<documents>/audio_assets/<assetId>" made (0700); the recorder writes
    /// "capture<extension>" into it. The extension is one of ".m4a", ".aac", ".wav" (the dot may be left out).
    MediaAssetEntity createRecordingAsset(
        const QString &ownerUserId, const QString &extension = QStringLiteral(".aac"));

    /// Takes the recorder's result over: `resultPath` is the recorder's salvaged copy when it reported one, else its
    /// capture file, which must be `filePath`; the accepted file must hold exactly `expectedBytes` (> 0). Ends the
    /// capture and answers the accepted file's absolute path.
    QString acceptRecordingResultInTxn(db::WriteTxn &txn, const QString &assetId, const QString &ownerUserId,
        const QString &resultPath, const QString &filePath, std::int64_t expectedBytes);

    /// Ends the capture of a present asset (`discard` also asks for its deletion), then collects the owner's
    /// requested deletions. An unknown asset changes nothing.
    void finishCapture(const QString &assetId, const QString &ownerUserId, bool discard = false);

    /// Ties the job to the asset: pinning again is a no-op, pinning the job to another asset fails.
    void pinForJobInTxn(
        db::WriteTxn &txn, const QString &assetId, const QString &mediaJobId, const QString &ownerUserId);
    /// Lets go of the job's pin; `deleteIfUnreferenced` asks for the asset's deletion, which collectRequested does
    /// once nothing else uses it. An unknown or foreign asset changes nothing.
    void releaseForJobInTxn(db::WriteTxn &txn, const QString &assetId, const QString &mediaJobId,
        const QString &ownerUserId, bool deleteIfUnreferenced = false);
    /// Ties the lecture (its server task id) to the asset holding its audio.
    void linkLectureInTxn(db::WriteTxn &txn, const QString &assetId, const QString &ownerUserId, const QString &taskId);
    /// linkLectureInTxn in a write transaction of its own.
    void linkLecture(const QString &assetId, const QString &ownerUserId, const QString &taskId);

    /// Unties the lecture, asks for its asset's deletion and collects; answers the bytes freed.
    std::int64_t unlinkLecture(const QString &ownerUserId, const QString &taskId);
    /// The lecture's current file while its asset is present and the file exists.
    std::optional<QString> resolveLecture(const QString &ownerUserId, const QString &taskId);
    /// Deletes the lecture's audio when the lecture is its asset's only use; the link stays. Bytes freed.
    std::int64_t evictLecture(const QString &ownerUserId, const QString &taskId);
    /// Deletes the owner's assets that were asked to go and are unused and out of capture, and finishes the owner's
    /// interrupted deletions. Bytes freed.
    std::int64_t collectRequested(const QString &ownerUserId) { return m_deletion.collectRequested(ownerUserId); }
    /// Finishes every interrupted deletion, of any owner. Bytes freed.
    std::int64_t retryPendingDeletions() { return m_deletion.retryPendingDeletions(); }
    /// Sign-out: unties the owner's lectures, asks for every asset of the owner to go and collects. Assets still
    /// pinned or in capture stay until released or finished.
    std::int64_t clearAccount(const QString &ownerUserId);
    /// Removes the empty folders in "audio_assets" that no present asset uses: those an interrupted deletion or an
    /// older version left behind. A folder holding anything stays.
    void removeEmptyAssetFolders() { m_deletion.removeEmptyAssetFolders(); }

    /// The current and capture files of every asset of every owner and state, which clean-up sweeps leave alone.
    QSet<QString> protectedPaths();
    /// The asset whose file is at `path`. Outside "audio_assets" an unknown file answers none; inside it is an error.
    std::optional<MediaAssetEntity> assetForUseAtPath(const QString &path, const std::optional<QString> &ownerUserId);
    /// The asset's current file (the salvaged copy when that was accepted).
    QString fileForAsset(const QString &assetId, const QString &ownerUserId);
    /// The asset's capture file.
    QString captureFileForAsset(const QString &assetId, const QString &ownerUserId);
    /// Adopts an existing file inside the owned folders; answers its asset, the stored one when there is one.
    MediaAssetEntity importLegacyPath(const QString &path, const QString &ownerUserId);
    /// importLegacyPath inside the caller's write transaction, so that the asset exists only if the caller's
    /// writes that use it go through as well.
    MediaAssetEntity importLegacyPathInTxn(db::WriteTxn &txn, const QString &path, const QString &ownerUserId);
    /// The asset with this id, of any owner and in any state; none when there is none or the database is not open.
    std::optional<MediaAssetEntity> assetById(const QString &assetId);

    /// The asset's files a deletion removes, absolute: capture, current, salvaged copy and its part file, each
    /// followed by its companions, duplicates dropped.
    QStringList deletionPaths(const MediaAssetEntity &asset) const;

    /// Tests: called at each deletion step.
    void setStepHook(StepHook hook) { m_deletion.setStepHook(std::move(hook)); }

private:
    QString recordPath(const MediaAssetEntity &asset, bool original) const;
    QString fileForRecord(const MediaAssetEntity &asset, bool original) const;
    MediaAssetEntity requireUsable(const QString &assetId, const QString &ownerUserId) const;
    void linkInTxn(db::WriteTxn &txn, const QString &assetId, const QString &kind, const QString &ownerUserId,
        const QString &referenceId);

    time::Clock &m_clock;
    ids::RandomSource &m_random;
    OwnedPaths m_owned;
    AudioAssetDeletion m_deletion;
};

/// The run's asset store; the composition root installs it.
extern const state::ServiceProvider<AudioAssetStore> audioAssetStoreProvider;

} // namespace tavoni
