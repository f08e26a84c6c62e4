#pragma once

#include "app/data/media_upload_job_entity.h"
#include "platform/state/service.h"
#include "platform/time/clock.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavoni {

class AudioAssetStore;
class MediaImport;
class UploadAccountScope;
class UploadFolders;

/// Gives an existing upload job a fresh local copy of another file the user picked for it (a missing file, a file
/// to pick again): the job keeps its id, owner, folder and place in the list, forgets everything of its previous
/// upload attempt and moves from the media asset it held to a new one made from the copy. Nothing is written before
/// the job is known to be replaceable, and a failed copy leaves the job asking for a file again, back on its old
/// asset. The job row names the asset it was taken off until the new copy is adopted, so that the end of the
/// process in between loses neither the user's old file nor its asset for good. UI thread only.
class MediaFileReplacement
{
public:
    /// Tests: told once the job was taken off its asset and holds the new source, before the copy begins.
    using ReleasedHook = std::function<void()>;

    /// Everything handed in must outlive this object.
    MediaFileReplacement(time::Clock &clock, UploadAccountScope &scope, UploadFolders &folders, AudioAssetStore &assets,
        MediaImport &import);

    /// Answers the job with its new copy. Throws UnusableMediaFileException for an unusable file and an
    /// UploadLedgerStateError with the sentence for the user when the job cannot take a new file now.
    QCoro::Task<MediaUploadJobEntity> replaceExternalFile(QString mediaJobId, QString originalFilename,
        QString sourcePath, QString title, std::optional<std::int64_t> pageCount = std::nullopt);

    /// Ends the replacements the end of the process cut short, for the owner's jobs (every owner's without one): a
    /// job whose new copy was committed moves onto it and lets its old asset go; a job whose copy was not committed
    /// asks for a file again, back on its old asset. Jobs whose replacement runs in this process are left alone; a
    /// job that cannot be settled now is logged and looked at again on the next pass. Part of the start-up repair.
    QCoro::Task<void> settleInterruptedReplacements(std::optional<QString> ownerUserId);

    void setReleasedHook(ReleasedHook hook) { m_releasedHook = std::move(hook); }

private:
    void settleReplacedAsset(const QString &mediaJobId, const QString &assetId, const QString &ownerUserId);
    void restoreReleasedAsset(const QString &mediaJobId, const QString &assetId, const QString &ownerUserId);
    void letReplacedAssetGo(const QString &mediaJobId, const QString &assetId, const QString &ownerUserId);
    MediaUploadJobEntity adoptReplacementAsAsset(
        const MediaUploadJobEntity &copied, const QString &ownerUserId, const QString &releasedAssetId);

    time::Clock &m_clock;
    UploadAccountScope &m_scope;
    UploadFolders &m_folders;
    AudioAssetStore &m_assets;
    MediaImport &m_import;
    /// The jobs whose replacement runs in this process now.
    QSet<QString> m_running;
    ReleasedHook m_releasedHook;
};

/// The run's file replacement; the composition root installs it.
extern const state::ServiceProvider<MediaFileReplacement> mediaFileReplacementProvider;

} // namespace tavoni
