#pragma once

#include <QString>

namespace tavoni {

namespace time {
class Clock;
}

class AudioAssetStore;
class UploadFolders;

/// The part of the start-up repair that lets go of what the ledger no longer needs: rows of jobs that are deleted
/// (tombstoned) or whose lecture the server has listed, with their local copies or their pins on media assets, part
/// files in the inbox that no running import owns and sound extracted for uploads that no run holds. Every file goes
/// only through the owned-path guard. UI thread only.
class UploadLedgerRetirement
{
public:
    /// Everything handed in must outlive this object.
    UploadLedgerRetirement(UploadFolders &folders, AudioAssetStore &assets, time::Clock &clock);

    /// Deletes the rows of tombstoned and sighted-completed jobs once nothing of their copy is left, and hands their
    /// media assets back (linking a completed job's asset to its lecture first). A job that cannot be retired now
    /// is logged and left for the next pass.
    void retireSightedOrTombstonedJobs();
    /// True when nothing of the copy at `localPath` is left after its clean-up (or it was never ours to clean up);
    /// an older recording's path is first mapped to this installation's recordings folder.
    bool cleanupOwnedCopyForRetirement(const QString &localPath, bool legacyRecording = false);
    /// Deletes the inbox's part files (not in subfolders) that belong to no job still acquiring its file.
    void removePartFiles();
    /// Deletes the sound extracted from videos for uploads whose job no run holds: at a cold start every one (no
    /// run of this process can hold a lease yet, and a killed one left its lease behind), later every one whose
    /// job has no live lease.
    void removeLeftoverExtractions(bool coldStart);

private:
    UploadFolders &m_folders;
    AudioAssetStore &m_assets;
    time::Clock &m_clock;
};

} // namespace tavoni
