#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/services/upload/recording_snapshot_source.h"
#include "app/services/upload/upload_services.h"
#include "platform/time/clock.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

class AudioAssetStore;
class InterruptedImports;
class LegacyRecordingAdoption;
class MediaFileReplacement;
class MediaUploadJobDeletions;
class RecordingJobs;
class UploadLedgerRetirement;

/// The older version's recordings as the repair takes them over. Each step is awaited; an empty one does nothing.
struct LegacyRecordingSteps
{
    std::function<QCoro::Task<void>(std::optional<QString> ownerUserId)> adoptLegacyRecordingAssets;
    std::function<QCoro::Task<void>(QString ownerUserId)> recheckMisjudgedRecordingsOnce;
    std::function<QCoro::Task<void>(std::optional<QString> ownerUserId)> promoteSidecars;
};

/// Makes the upload ledger consistent again after the app was closed, crashed or lost its account in the middle of
/// a recording, an import or an upload: a fixed sequence of repairs over the stored jobs, each one awaited before
/// the next. Best effort: a job that cannot be repaired now is left for the next pass. The cold pass runs once at
/// start-up, before any owner is known; the warm pass runs for the signed-in owner after each lecture-list sync.
/// UI thread only, over the one open local database.
class MediaUploadLedgerRepair final : public UploadLedgerRepair
{
public:
    /// The repairs of the neighbours the pass runs around its own, in the pass's order.
    struct Steps
    {
        /// First, so that no later step takes a job for one without an asset while it still names its old one.
        std::function<QCoro::Task<void>(std::optional<QString> ownerUserId)> settleInterruptedReplacements;
        std::function<QCoro::Task<void>(std::optional<QString> ownerUserId)> adoptLegacyRecordingAssets;
        std::function<void(const QString &ownerUserId)> collectRequested;
        std::function<QCoro::Task<void>(QString ownerUserId)> recheckMisjudgedRecordingsOnce;
        std::function<void()> finishPendingLocalDeletions;
        std::function<void()> retryPendingDeletions;
        std::function<void()> removeEmptyAssetFolders;
        std::function<void()> retireSightedOrTombstonedJobs;
        std::function<QCoro::Task<void>(std::optional<QString> ownerUserId)> promoteSidecars;
        std::function<void()> repairOrphanedSharedPlaceholders;
        /// Started without being awaited; the pass only makes sure one runs at a time.
        std::function<QCoro::Task<void>(QString ownerUserId)> resumeInterruptedImports;
        std::function<void()> removePartFiles;
        /// Told whether the pass is the cold one, in which no run can hold a job yet.
        std::function<void(bool coldStart)> removeLeftoverExtractions;
    };

    /// The objects whose operations make up the steps; they must outlive the steps.
    struct Neighbours
    {
        AudioAssetStore &assets;
        MediaUploadJobDeletions &deletions;
        UploadLedgerRetirement &retirement;
        InterruptedImports &imports;
        /// Null takes no older recordings over.
        LegacyRecordingAdoption *legacy = nullptr;
        /// Null leaves file replacements cut short as they are.
        MediaFileReplacement *replacements = nullptr;
    };
    static Steps stepsOf(Neighbours neighbours);

    /// What the repair of unfinished jobs uses; the references must outlive this object.
    struct Parts
    {
        time::Clock &clock;
        AudioAssetStore &assets;
        RecordingJobs &recordings;
        /// Asks the host's recorder about a session that a job was recording.
        RecordingSnapshotSource recorder;
        /// The playing length of a media file in seconds; none when it has none. Never fails.
        std::function<QCoro::Task<std::optional<double>>(QString path)> measureDuration;
    };

    MediaUploadLedgerRepair(Parts parts, Steps steps);

    /// The cold pass: every owner's jobs, and every locked job goes back to the queue whatever its lease says.
    /// Does nothing while the database is closed; the error of a step ends the pass and reaches the caller.
    QCoro::Task<void> reconcileStartup() override;
    /// The warm pass for `ownerUserId`: leaves live leases and live recordings alone.
    QCoro::Task<void> reconcileStartup(QString ownerUserId) override;

    /// Settles the jobs a process left unfinished: recordings, commits and imports that are not resumed elsewhere
    /// by what the recorder or their file says, then locked uploads whose run is gone (every one at a cold start).
    QCoro::Task<void> repairUnfinishedJobs(std::optional<QString> ownerUserId, bool coldStart);

private:
    QCoro::Task<void> reconcile(std::optional<QString> ownerUserId, bool coldStart);
    void startResumePass(const QString &ownerUserId);
    QCoro::Task<void> repairUnfinishedJob(MediaUploadJobEntity job, bool coldStart);
    QCoro::Task<void> settleFromRecorder(MediaUploadJobEntity job, QString assetId);
    QCoro::Task<void> settleFromFile(MediaUploadJobEntity job);
    QCoro::Task<void> reclaimAbandonedLocks(std::optional<QString> ownerUserId, bool coldStart);
    bool reclaimLockedJobIfStillAbandoned(
        const MediaUploadJobEntity &job, const std::optional<QString> &ownerUserId, bool coldStart, time::Instant now);

    time::Clock &m_clock;
    AudioAssetStore &m_assets;
    RecordingJobs &m_recordings;
    RecordingSnapshotSource m_recorder;
    std::function<QCoro::Task<std::optional<double>>(QString path)> m_measureDuration;
    Steps m_steps;
    /// Set while a resume pass of interrupted imports runs; shared with that detached pass, which clears it.
    std::shared_ptr<bool> m_resumeRunning = std::make_shared<bool>(false);
};

} // namespace tavoni
