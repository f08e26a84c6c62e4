#pragma once

#include "app/services/library/offline_edit_queue_services.h"
#include "app/services/library/sample_lecture_service.h"
#include "platform/state/service.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavoni {

// What the rest of the app asks of the lecture library: the lecture and folder lists, the initial sync, the
// offline edit queue, the sample lecture and the account file clean-up; the library install of the composition root
// serves it, tests hand recording fakes.

/// The lecture list's sync with the server.
class LectureSync
{
public:
    virtual ~LectureSync() = default;
    /// With `force`, drops the cached list and refreshes it from the server, then reconciles the user's uploads.
    virtual QCoro::Task<void> syncLectures(std::optional<QString> userId, bool force) = 0;
};

/// Where the protected paths of a clean-up come from; asked while it runs, so files that became protected since
/// the clean-up began are spared.
using ProtectedPathsSource = std::function<QCoro::Task<QSet<QString>>()>;

/// The library as the sign-in state, the note, quiz and audio subsystems use it.
class LibraryServices : public OfflineEditQueueServices
{
public:
    /// Runs the account's first paged sync unless it already completed.
    virtual QCoro::Task<void> runIfNeeded(QString userId) = 0;
    /// Forgets the sync state (cursors, completion) of every account.
    virtual QCoro::Task<void> clearSyncState() = 0;
    /// Forgets what the lecture repository keeps in memory; a refresh under way writes nothing more.
    virtual void resetLectureCache() = 0;
    /// Forgets what the folder repository keeps in memory.
    virtual void resetFolderCache() = 0;
    /// Drops the folder list's state; it is made anew on the next read.
    virtual void invalidateFolderListProvider() = 0;
    /// Deletes the owner's files under `topFolders` of `folder`, except kept result names and protected paths,
    /// journaled there so an interrupted run is finished by `retryAccountFiles`.
    virtual QCoro::Task<void> clearAccountFiles(QString folder, std::optional<QString> ownerUserId,
        QSet<QString> keptResultNames, ProtectedPathsSource protectedPaths, QStringList topFolders)
        = 0;
    /// Deletes what the journal in `folder` still lists, sparing protected paths; fails when a deletion fails.
    virtual QCoro::Task<void> retryAccountFiles(QString folder, ProtectedPathsSource protectedPaths) = 0;
};

/// The run's library services; the composition root installs them (reading them from a container without them
/// throws).
extern const state::ServiceProvider<LibraryServices> libraryServicesProvider;
/// The run's sample lecture installer, installed the same way.
extern const state::ServiceProvider<SampleLectureInstaller> sampleLectureInstallerProvider;

} // namespace tavoni
