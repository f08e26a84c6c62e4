#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/services/upload/media_upload_cancel_snapshot.h"
#include "platform/state/service.h"
#include "platform/time/clock.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

class AudioAssetStore;
class UploadFolders;

/// The ways an upload job ends other than by completion: the user's cancellation of a failed upload with the
/// ledger's side of cancelling its backend session, the discard of a job with the deletion of its local file, and
/// the clear of an account's jobs. `deletionState` records how far a deletion has come, so that the start-up repair
/// can finish what a crash interrupted.
///
/// Every write re-reads its row in one write transaction and writes nothing when the row no longer is what the
/// caller relied on; a snapshot of an older session never marks or retries a newer one. Without an open local
/// database every operation does nothing and answers empty. UI thread only.
class MediaUploadJobDeletions
{
public:
    /// The store and the folders must outlive the object.
    MediaUploadJobDeletions(time::Clock &clock, AudioAssetStore &assets, UploadFolders &folders);

    /// Stops a failed job for good as the user asked: actionRequired with reason userCancelled. A job that opened a
    /// backend session also waits for its clean-up, first due in 60 s. Answers the session as it was, or none when
    /// the job is not a failed one or is already being deleted.
    std::optional<MediaUploadCancelSnapshot> beginUserCancellation(const QString &mediaJobId);
    /// The owner's backend sessions that are due to be cancelled, in storage order; none for an empty owner.
    QList<MediaUploadCancelSnapshot> getDueRemoteCleanups(const QString &ownerUserId);
    /// The cancel request failed: the clean-up is retried after the job's counted backoff.
    void markRemoteCleanupPending(const QString &mediaJobId, const MediaUploadCancelSnapshot &snapshot);
    /// The backend cancelled the session: the job forgets it (when the user retried meanwhile) or goes on to the
    /// deletion of its local file, which is then finished for this job.
    void markRemoteCleanupCompleted(const MediaUploadCancelSnapshot &snapshot);
    /// The backend refused the cancel because it already took the upload: the job goes back on the road to
    /// completion, completed when the snapshot names a task the backend has taken, else finalizing.
    void restoreAfterCancelNotAllowed(const MediaUploadCancelSnapshot &snapshot);

    /// Marks the job for deletion; a job whose backend session is still to be cancelled keeps that duty. A
    /// tombstoned job is left alone.
    void markLocalDeletePending(const QString &mediaJobId);
    /// Releases the asset or deletes the local copy of every job marked for deletion (of one job when
    /// `onlyMediaJobId` is given). A job whose copy could not be deleted stays marked for the next pass.
    void finishPendingLocalDeletions(const std::optional<QString> &onlyMediaJobId = std::nullopt);
    /// Marks the job and finishes its deletion at once.
    void discard(const QString &mediaJobId);
    /// The lecture `serverTaskId` went away: its finished or already discarded jobs are discarded, one still on its
    /// way is only marked (its file goes at the next start-up). A failure on one job does not stop the others.
    void discardByServerTaskId(const QString &serverTaskId);
    /// Removes the jobs of the leaving owner (all jobs when none is given) with their kept files. Jobs on an asset
    /// go at once and leave the asset to the store's account clear; other jobs go once their copy is deleted.
    /// Without an owner, the inbox and the recordings folder are emptied too, sparing the store's protected paths.
    /// The sound extracted for uploads goes with its folder, but for that of another account's job a run holds.
    /// Throws std::invalid_argument for an owner that is given but blank.
    void clearAllLocalUploadData(const std::optional<QString> &leavingOwnerUserId);

private:
    /// The local part of one job's deletion; false when it has to wait for the next pass.
    bool finishLocalDeletion(const MediaUploadJobEntity &listed);

    time::Clock &m_clock;
    AudioAssetStore &m_assets;
    UploadFolders &m_folders;
};

/// The run's job deletions; the composition root installs them.
extern const state::ServiceProvider<MediaUploadJobDeletions> mediaUploadJobDeletionsProvider;

} // namespace tavoni
