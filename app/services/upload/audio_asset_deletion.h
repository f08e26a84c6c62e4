#pragma once

#include "app/data/media_asset_entity.h"
#include "app/services/upload/owned_paths.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace tavoni {

/// Moments of a deletion, told to the step hook (tests stop a child process there).
enum class AssetDeletionStep {
    /// An asset was chosen by collectRequested, just before the transaction claiming it.
    beforeClaim,
    /// The claim is stored: the asset is "deleting".
    claimed,
    /// The journal is stored.
    journalled,
    /// One file was deleted inside the delete phase's transaction.
    fileDeleted,
    /// Every journalled file was handled, just before the delete phase's transaction commits.
    filesDeleted,
};

/// How the asset store's files go. An asset is first claimed ("deleting"); then a journal of its files with their
/// size and times is stored, and in a second transaction the files still matching it are deleted and the asset ends
/// "deleted". An interrupted deletion is finished by the next collection or retry. A file replaced meanwhile, or
/// claimed by another live asset or upload job, is never removed; a folder or link where a file was expected keeps
/// the asset's files as they are. Synchronous, on the UI thread, over the one open local database.
class AudioAssetDeletion
{
public:
    using StepHook = std::function<void(AssetDeletionStep step, const QString &assetId)>;
    /// The files of an asset a deletion removes, absolute.
    using PathsOf = std::function<QStringList(const MediaAssetEntity &asset)>;

    AudioAssetDeletion(const OwnedPaths &owned, PathsOf pathsOf);

    /// Deletes the owner's assets that were asked to go and are unused and out of capture, and finishes the owner's
    /// interrupted deletions. Bytes freed.
    std::int64_t collectRequested(const QString &ownerUserId);
    /// Finishes every interrupted deletion, of any owner. Bytes freed.
    std::int64_t retryPendingDeletions();
    /// Journals and deletes the files of an asset already claimed; bytes freed. A deletion that cannot go on stays
    /// claimed for the next try.
    std::int64_t deleteClaimed(std::int64_t recordId, const QString &assetId);
    /// Removes the empty folders in "audio_assets" that no present asset uses: those an interrupted deletion or an
    /// older version left behind. A folder holding anything stays.
    void removeEmptyAssetFolders();

    void setStepHook(StepHook hook) { m_stepHook = std::move(hook); }
    void step(AssetDeletionStep step, const QString &assetId) const;

private:
    bool journalPhase(std::int64_t recordId, const QString &assetId);
    std::int64_t deletePhase(std::int64_t recordId, const QString &assetId);
    /// Removes "audio_assets/<assetId>" once it is empty.
    void removeOwnFolder(const QString &assetId) const;

    const OwnedPaths &m_owned;
    PathsOf m_pathsOf;
    StepHook m_stepHook;
};

} // namespace tavoni
