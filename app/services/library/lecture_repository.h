#pragma once

#include "app/data/lecture_result_entity.h"
#include "app/models/lecture.h"
#include "app/models/notes/core_box.h"
#include "app/models/youtube_records.h"
#include "app/services/api/result_records.h"
#include "app/services/library/folder_lecture_moves.h"
#include "app/services/library/lecture_result_cache.h"
#include "app/services/session/keyed_refresh_guard.h"
#include "app/services/session/refresh_guard.h"
#include "platform/async/future.h"
#include "platform/state/provider.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tavoni {

class ApiService;
class ListParseLedger;

/// Removes every kind of data this device keeps for one lecture after it was deleted for good.
class LectureLocalPurge
{
public:
    virtual ~LectureLocalPurge() = default;
    /// Marks the lecture purged first, so no writer stores it again; each failure is logged and not fatal.
    virtual QCoro::Task<void> purgeLectureLocalData(QString lectureId) = 0;
};

/// The user's lecture list as stored on this device, brought up to date from the server's task list. Screens read
/// the stored rows and never wait for the network; a refresh merges instead of overwriting (progress only moves
/// forward, absent fields keep what is stored), runs once at a time for all callers, writes nothing once its ticket
/// is stale, and deletes only failed or canceled lectures a complete list proves gone. A completed lecture missing
/// from the list stays on the device. UI thread only; the local database must be open for every operation.
class LectureRepository : public QObject, public FolderLectureMoves
{
    Q_OBJECT

public:
    /// Without `localPurge` a purge keeps the lecture's local data (only the row goes).
    LectureRepository(ApiService &api, ListParseLedger &ledger, QObject *parent = nullptr);
    LectureRepository(
        ApiService &api, ListParseLedger &ledger, LectureLocalPurge &localPurge, QObject *parent = nullptr);

    /// Every stored lecture not deleted on this device and not archived, in storage order.
    QList<Lecture> readLocal() const;
    /// The stored row of `serverId`, deleted on this device or not.
    std::optional<Lecture> getByServerId(const QString &serverId) const;
    /// Calls `onChange` (while `context` lives) after every change of the stored lectures, and once more when the
    /// writes committed before the call have been announced. Fails when the database is not open.
    QCoro::Task<void> watchLocalChanges(QObject *context, std::function<void()> onChange);

    /// True when the stored copy is fresh enough or was refreshed; false when a due refresh failed. With nothing
    /// stored the refresh's failure reaches the caller, so a first load can show it.
    QCoro::Task<bool> ensureFresh(bool forcePendingRefresh = false);
    /// Runs or joins the one list refresh; the merged lectures, sample first and without archived ones.
    async::Future<QList<Lecture>> refreshFromServer();
    /// Fetches one task and stores its list fields, so a running list refresh does not replace them by older ones.
    /// A failure of the request or of the record reaches the caller.
    QCoro::Task<void> refreshListFields(QString lectureId);

    /// Forgets what is kept in memory; a refresh under way writes nothing more.
    void resetCache();

    // --- Cached lecture results ---------------------------------------------------------------------------------

    /// The lectures' cached results; the list refresh asks it to refetch the stale ones.
    LectureResultCache &results() { return m_results; }
    const LectureResultCache &results() const { return m_results; }
    /// Makes sure the result is stored; false without a request when the lecture row already says it is.
    QCoro::Task<bool> prefetchResult(QString lectureId);
    /// Sends a note edit against `baseStamp` and stores it in the cached row; the notes' new stamp. A failure (a
    /// conflict too) reaches the caller and stores nothing.
    QCoro::Task<std::optional<time::Instant>> saveNote(QString lectureId, time::Instant baseStamp,
        std::optional<QList<CoreBox>> boxes, std::optional<QString> detailedMd, std::optional<QString> summaryMd);

    /// Set when a refresh that had to follow a server-side change failed or did not happen; the next current
    /// refresh clears it.
    bool refreshPending() const { return m_refreshPending; }
    void setRefreshPending(bool pending) { m_refreshPending = pending; }

    // Edits of one lecture: each asks the server first (a failure reaches the caller and changes nothing here), then
    // brings the stored copy in line, but only for the account that was signed in when the edit began.

    /// Moves the lecture to the trash; a lecture the server no longer has (404) leaves the device all the same.
    QCoro::Task<void> moveToTrash(QString lectureId);
    /// Deletes a trashed lecture for good; 404 counts as done. The local data goes only when the account is unchanged.
    QCoro::Task<void> purgeFromTrash(QString lectureId);
    QCoro::Task<void> restoreFromTrash(QString lectureId);
    QCoro::Task<void> retry(QString lectureId);
    QCoro::Task<void> cancelQueued(QString lectureId);
    /// Sends and stores the title without the spaces around it.
    QCoro::Task<void> rename(QString lectureId, QString title);
    /// No folder clears the stored folder.
    QCoro::Task<void> assignFolder(QString lectureId, std::optional<QString> folderId);
    QCoro::Task<YoutubeIngestResult> createYoutubeLecture(std::optional<QString> folderId, QString link);
    /// Reports the first opening; an opened time already stored is never replaced.
    QCoro::Task<void> markOpened(QString lectureId);
    QCoro::Task<bool> moveLecturesOfDeletedFolder(std::optional<QString> targetFolderId, QString deletedFolderId,
        std::function<void(db::WriteTxn &)> localStep) override;
    /// Makes the next check ask the server at once and checks; when that does not refresh, `refreshPending` stays
    /// set until a refresh succeeds.
    QCoro::Task<void> syncAfterServerChange();
    /// Deletes the stored row of `lectureId` when `stamp` is still the signed-in account's.
    void removeFromCache(const QString &lectureId, const AccountStamp &stamp);

Q_SIGNALS:
    /// After every change of the trash, with a number that only grows.
    void trashChanged(int version);
    /// After the cached result of `lectureId` was written (told by the result cache).
    void resultWrites(QString lectureId);

private:
    void announceTrashChange();
    LectureLocalPurge *m_localPurge = nullptr;
    int m_trashVersion = 0;

    QCoro::Task<QList<Lecture>> run(RefreshTicket ticket);
    QList<Lecture> withSampleFirst(QList<Lecture> lectures) const;
    // This platform has no install attribution client: the lectures of a current refresh go nowhere.
    void attributeInstall(const QList<Lecture> &) { }

    ApiService &m_api;
    ListParseLedger &m_ledger;
    CacheRefreshGuard<QList<Lecture>> m_guard;
    /// Monotonic end of the last complete, current refresh.
    std::optional<std::chrono::microseconds> m_lastRefreshAt;
    bool m_refreshPending = false;
    /// Moved on by every list-field write; never reset, so a run's remembered value stays comparable.
    qint64 m_listFieldsSeq = 0;
    /// Per lecture id, the value of `m_listFieldsSeq` at its last list-field write.
    QHash<QString, qint64> m_listFieldsFreshSeq;

    LectureResultCache m_results;
};

/// The run's lecture repository; the composition root installs it (reading it from a container without it throws).
extern const state::Provider<LectureRepository> lectureRepositoryProvider;

} // namespace tavoni
