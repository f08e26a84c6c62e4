#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/services/upload/recording_snapshot_source.h"
#include "app/services/upload/upload_records.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

class AudioAssetStore;
class RecordingJobs;
class UploadAccountScope;
class UploadFolders;
struct TrustedSidecar;

namespace prefs {
class Preferences;
}
namespace time {
class Clock;
}

/// Brings the recordings of older versions into the ledger at start-up, and takes a second look at recordings once
/// judged broken. Older versions left asset-less recording jobs pointing at a file, and plain files in the
/// recordings folder described by a ".pending.json" sidecar; these passes give such jobs an asset, turn each sidecar
/// into a job (or fill in the job that already exists) and ask the recorder once per account about captures stored
/// as invalid. Every write re-reads its row and refuses a job that was deleted, moved or handed elsewhere
/// meanwhile; every deletion goes through the owned-path guard. Part of the start-up repair. UI thread only, over
/// the one open local database.
class LegacyRecordingAdoption
{
public:
    /// The playing length of a media file in seconds, none when it cannot be told.
    using DurationMeasure = std::function<QCoro::Task<std::optional<double>>(QString path)>;

    /// The preference that, once true, ends the owner's rechecks on this device.
    static QString recheckKey(const QString &ownerUserId);

    /// Everything handed in must outlive this object.
    LegacyRecordingAdoption(time::Clock &clock, UploadAccountScope &scope, AudioAssetStore &assets,
        RecordingJobs &recordingJobs, UploadFolders &folders, prefs::Preferences &preferences,
        RecordingSnapshotSource snapshots, DurationMeasure measureDuration);

    /// Gives the asset-less recording jobs (the owner's, or everyone's without one) an asset for their file, moves
    /// jobs onto the current file of their asset and marks a job whose asset is gone as missing its file. A job
    /// that fails is logged and left for the next start; the others go on.
    void adoptLegacyRecordingAssets(const std::optional<QString> &ownerUserId);
    /// Turns each believable sidecar of the owner (or of no account) into a job, or fills in the job that already
    /// holds its recording, and then deletes it. A sidecar that cannot be handled yet stays; an account change
    /// ends the pass at once. Nothing without an owner who is the active upload account.
    QCoro::Task<void> promoteSidecars(QString ownerUserId);
    /// Asks the recorder about each of the owner's recordings stored as invalid and takes over those it can
    /// deliver, as recovered recordings that wait for the user. Runs until one pass got an answer for every
    /// recording, then never again for the owner on this device. Nothing without an owner or an open database.
    QCoro::Task<void> recheckMisjudgedRecordingsOnce(QString ownerUserId);

    /// The first job in storage order whose file is exactly at `path` and that is not tombstoned; none for an
    /// empty path or a closed database.
    static std::optional<MediaUploadJobEntity> getActiveJobByLocalPath(const QString &path);
    /// The first tombstoned job whose file was exactly at `path`; none for an empty path or a closed database.
    static std::optional<MediaUploadJobEntity> getTombstonedJobByLocalPath(const QString &path);

private:
    void adoptJob(const MediaUploadJobEntity &job);
    void adoptAssetlessJob(const MediaUploadJobEntity &job, const QString &ownerUserId);
    void followAsset(const MediaUploadJobEntity &job, const QString &ownerUserId);
    /// False when the whole pass has to stop.
    QCoro::Task<bool> promoteSidecar(QString sidecarPath, UploadAccountScopeToken token);
    void mergeSidecar(
        const MediaUploadJobEntity &job, const TrustedSidecar &sidecar, const UploadAccountScopeToken &token);
    QCoro::Task<bool> promoteAsNewJob(TrustedSidecar sidecar, QString mediaJobId, UploadAccountScopeToken token);
    /// False when the recorder's answer cannot be trusted for this job, so that the recheck must run again.
    QCoro::Task<bool> recheck(MediaUploadJobEntity job, QString ownerUserId);
    void takeOverRecording(const MediaUploadJobEntity &job, const NativeRecordingSnapshot &snapshot);

    time::Clock &m_clock;
    UploadAccountScope &m_scope;
    AudioAssetStore &m_assets;
    RecordingJobs &m_recordingJobs;
    UploadFolders &m_folders;
    prefs::Preferences &m_preferences;
    RecordingSnapshotSource m_snapshots;
    DurationMeasure m_measureDuration;
};

/// The run's adoption of older recordings; the composition root installs it.
extern const state::ServiceProvider<LegacyRecordingAdoption> legacyRecordingAdoptionProvider;

} // namespace tavoni
