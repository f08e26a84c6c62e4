#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

namespace state {
class Container;
}

// What the start-up and its lifecycle observer ask of subsystems that arrive later. Each subsystem implements its
// interface when it lands; until then the stand-ins of standin_services.h answer, and tests hand recording fakes.

/// The upload job ledger's repair of work a previous run left unfinished.
class UploadLedgerRepair
{
public:
    virtual ~UploadLedgerRepair() = default;
    /// The ordered repair after a cold start; fails when the repair fails.
    virtual QCoro::Task<void> reconcileStartup() = 0;
};

/// Local file clean-ups that could not finish before (shared exports, asset deletions, account files).
class PendingUserFiles
{
public:
    virtual ~PendingUserFiles() = default;
    /// Fails when one of the clean-ups fails; the list of pending files then stays for the next start.
    virtual QCoro::Task<void> retryPendingUserFiles() = 0;
};

/// The sample lecture every account starts with.
class SampleLectureInstaller
{
public:
    virtual ~SampleLectureInstaller() = default;
    /// Installs or upgrades the sample lecture once per process.
    virtual QCoro::Task<void> ensureInstalled() = 0;
};

/// The sweeps that free local storage.
class StorageSweeps
{
public:
    virtual ~StorageSweeps() = default;
    /// Removes the local audio of lectures not played for long, at most once per six hours, when the storage
    /// saver is on.
    virtual QCoro::Task<void> storageSaverSweep() = 0;
    /// Removes stale files of old recordings that no upload or asset still needs.
    virtual QCoro::Task<void> sweepOldRecordings() = 0;
};

/// The offline edit queue.
class OfflineEditQueueHooks
{
public:
    virtual ~OfflineEditQueueHooks() = default;
    /// `hook` is told how many queued requests of another account the queue has just dropped (always > 0).
    virtual void setOnForeignEntriesDropped(std::function<void(int dropped)> hook) = 0;
};

/// Desktop notifications on finished lectures.
class DesktopNotificationsStartup
{
public:
    virtual ~DesktopNotificationsStartup() = default;
    virtual QCoro::Task<void> initialize(state::Container &container) = 0;
};

/// The audio player.
class AudioPlayback
{
public:
    virtual ~AudioPlayback() = default;
    virtual QCoro::Task<void> pause() = 0;
};

/// The recorder of play events.
class PlayEventFlush
{
public:
    virtual ~PlayEventFlush() = default;
    /// Sends the unsent play events of the signed-in account in one batch.
    virtual QCoro::Task<void> flush() = 0;
};

/// The lecture list's sync with the server.
class LectureSync
{
public:
    virtual ~LectureSync() = default;
    /// With `force`, drops the cached list and refreshes it from the server, then reconciles the user's uploads.
    virtual QCoro::Task<void> syncLectures(std::optional<QString> userId, bool force) = 0;
};

/// The chat state, seen from the app's lifecycle.
class ChatResume
{
public:
    virtual ~ChatResume() = default;
    /// True once some screen made the chat state; a resume never makes it.
    virtual bool chatStateExists() const = 0;
    /// Resyncs chat after a return to the foreground.
    virtual void onAppResumed() = 0;
};

} // namespace tavoni
