#pragma once

#include "app/data/media_upload_job_entity.h"
#include "platform/ids/random_source.h"
#include "platform/state/service.h"
#include "platform/time/clock.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavoni {

class AudioAssetStore;
struct NativeRecordingSnapshot;

/// The upload jobs of the app's own recordings, from the start of the recorder to a job the coordinator may claim.
/// A session is identified by its media asset: the recorder's session id is the asset id. Every write re-reads its
/// row in one write transaction and refuses a job that was deleted, moved on or handed to another owner, asset or
/// file meanwhile. UI thread only, over the one open local database.
class RecordingJobs
{
public:
    /// A change applied to the freshly read row before it is stored.
    using JobChange = std::function<void(MediaUploadJobEntity &)>;

    RecordingJobs(time::Clock &clock, ids::RandomSource &random, AudioAssetStore &assets);

    /// Stores a job in "recording" for the capture at `localPath`; an asset is pinned to the job in the same
    /// transaction, which fails with UploadLedgerStateError (nothing stored) when the asset comes without an owner.
    MediaUploadJobEntity createRecordingJob(
        const std::optional<QString> &assetId, const QString &localPath, const std::optional<QString> &ownerUserId);

    /// Makes the recording uploadable once its file passes the media file check. When the check fails, the job is
    /// marked "missing" or "invalid" first and the check's own error is thrown after, so the job asks for attention
    /// even when nobody catches the error. A job that is gone or moved on fails with UploadLedgerStateError.
    void commitRecordingJob(std::int64_t durationSeconds, const std::optional<QString> &folderId,
        const QString &mediaJobId, const std::optional<QString> &title);

    /// Takes the recorder's finished or salvaged file over into the asset store and the job; answers the file the
    /// store now holds, or none (nothing written) for a result that does not belong to the job. Taking the same
    /// result over twice answers the same file without writing the job. `recoveryCard` turns the job into a
    /// recovered recording that waits for the user. Errors of the store and the database reach the caller.
    std::optional<QString> acceptNativeRecordingResult(
        const QString &mediaJobId, const NativeRecordingSnapshot &snapshot, bool recoveryCard = false);

    /// The owner's job of this asset that is still being recorded or committed; none while the database is closed.
    std::optional<MediaUploadJobEntity> findRecordingJobByAsset(const QString &assetId, const QString &ownerUserId);

    /// Applies `change` when the job's deletion state is still `deletionState`; answers whether it was stored.
    /// False while the database is closed.
    bool writeIfDeletionStateUnchanged(
        const QString &mediaJobId, const QString &deletionState, const JobChange &change);

private:
    bool writeRecordingIfCurrent(const MediaUploadJobEntity &job, const JobChange &change);

    time::Clock &m_clock;
    ids::RandomSource &m_random;
    AudioAssetStore &m_assets;
};

/// The run's recording jobs; the composition root installs them.
extern const state::ServiceProvider<RecordingJobs> recordingJobsProvider;

} // namespace tavoni
