#pragma once

#include "app/data/media_upload_job_entity.h"
#include "platform/state/service.h"
#include "platform/time/clock.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <cstdint>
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
/// asset. UI thread only.
class MediaFileReplacement
{
public:
    /// Everything handed in must outlive this object.
    MediaFileReplacement(time::Clock &clock, UploadAccountScope &scope, UploadFolders &folders, AudioAssetStore &assets,
        MediaImport &import);

    /// Answers the job with its new copy. Throws UnusableMediaFileException for an unusable file and an
    /// UploadLedgerStateError with the sentence for the user when the job cannot take a new file now.
    QCoro::Task<MediaUploadJobEntity> replaceExternalFile(QString mediaJobId, QString originalFilename,
        QString sourcePath, QString title, std::optional<std::int64_t> pageCount = std::nullopt);

private:
    void restoreReleasedAsset(const QString &mediaJobId, const QString &assetId, const QString &ownerUserId);
    MediaUploadJobEntity adoptReplacementAsAsset(
        const MediaUploadJobEntity &copied, const QString &ownerUserId, const QString &releasedAssetId);

    time::Clock &m_clock;
    UploadAccountScope &m_scope;
    UploadFolders &m_folders;
    AudioAssetStore &m_assets;
    MediaImport &m_import;
};

/// The run's file replacement; the composition root installs it.
extern const state::ServiceProvider<MediaFileReplacement> mediaFileReplacementProvider;

} // namespace tavoni
