#pragma once

#include "app/data/lecture_result_entity.h"
#include "app/models/lecture.h"
#include "app/models/notes/core_box.h"
#include "app/models/youtube_records.h"
#include "app/services/api/result_records.h"
#include "app/services/library/folder_lecture_moves.h"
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

// --- Cached lecture results -------------------------------------------------------------------------------------

/// What a refetch asked for by a newer list stamp came to.
enum class ListStampRefetchOutcome { notNeeded, fetched, undecided };

/// The fetching side of the result cache, as the repository's writes and the stale-result refetch ask for it.
class LectureResultFetcher
{
public:
    virtual ~LectureResultFetcher() = default;
    /// Makes sure a complete, fresh result row of the lecture is stored.
    virtual QCoro::Task<void> ensureResultCached(QString lectureId) = 0;
    /// Refetches the result when the list shows newer notes than the stored row.
    virtual QCoro::Task<ListStampRefetchOutcome> refreshIfListStampNewer(QString lectureId) = 0;
};

/// The writer a page of the first download stores its result rows through, valid only inside the page's write
/// transaction; a stored result is never overwritten by it.
class InitialSyncResultWriter
{
public:
    InitialSyncResultWriter(db::Database &database, db::WriteTxn &txn);
    /// Inserts the rows whose lectures have no stored result and marks those lectures as having one. Fails once
    /// the page's transaction has ended.
    void write(std::vector<LectureResultEntity> rows);
    /// The lectures whose result row this writer inserted, in the order written.
    const QStringList &writtenIds() const { return m_writtenIds; }
    /// The page's open transaction, for the page's other rows.
    db::Database &database() { return m_database; }
    db::WriteTxn &txn() { return m_txn; }

private:
    friend class LectureRepository;
    db::Database &m_database;
    db::WriteTxn &m_txn;
    QStringList m_writtenIds;
    bool m_closed = false;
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

    /// Where the writes and the stale-result refetch find the fetcher (which itself reads this repository, so it is
    /// looked up when first needed); the composition root sets it once.
    void setResultFetcher(std::function<LectureResultFetcher *()> fetcher) { m_resultFetcher = std::move(fetcher); }
    std::optional<LectureResultEntity> getLectureResult(const QString &lectureId) const;
    /// Taken before a result is requested; a save with it writes only while no note edit, deletion of the cached
    /// result or account boundary came between.
    RefreshTicket captureResultTicket(const QString &lectureId) const;
    void invalidateResultTickets(const QString &lectureId);
    /// Stores a result as the lecture's cached row; false (and nothing written) when the ticket went stale.
    bool saveLectureResult(const LectureResult &result, const QString &lectureId, const RefreshTicket &ticket);
    /// How many result writes of the lecture this run has seen; a holder of an older copy reloads.
    int resultRevision(const QString &lectureId) const { return m_resultRevision.value(lectureId); }
    /// Makes sure the result is stored; false without a request when the lecture row already says it is.
    QCoro::Task<bool> prefetchResult(QString lectureId);
    /// Sends a note edit against `baseStamp` and stores it in the cached row; the notes' new stamp. A failure (a
    /// conflict too) reaches the caller and stores nothing.
    QCoro::Task<std::optional<time::Instant>> saveNote(QString lectureId, time::Instant baseStamp,
        std::optional<QList<CoreBox>> boxes, std::optional<QString> detailedMd, std::optional<QString> summaryMd);
    /// Writes edited notes into the cached row (only the given parts) while `stamp` is current; a result fetch
    /// that began earlier can no longer overwrite them. Nothing happens without a cached row.
    void updateCachedNotes(const AccountStamp &stamp, std::optional<QString> boxesJson,
        std::optional<QString> detailedMd, std::optional<time::Instant> notesUpdatedAt, const QString &lectureId,
        std::optional<QString> summaryMd);
    /// Runs `page` inside one write transaction with a result writer; after the commit announces every result the
    /// writer inserted. A failure is passed on.
    void writeInitialSyncPage(db::Database &database, const std::function<void(InitialSyncResultWriter &)> &page);
    /// True while the stale-result refetch after a list refresh is still working through its lists.
    bool isRefetchingResults() const { return m_draining; }
    /// Inside an open write transaction: marks the lectures among `lectureIds` that have a result row.
    static void markResultRowPresentInTxn(db::Database &database, db::WriteTxn &txn, const QStringList &lectureIds);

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
    /// After the cached result of `lectureId` was written.
    void resultWrites(QString lectureId);

private:
    void announceTrashChange();
    LectureLocalPurge *m_localPurge = nullptr;
    int m_trashVersion = 0;

    QCoro::Task<QList<Lecture>> run(RefreshTicket ticket);
    QList<Lecture> withSampleFirst(QList<Lecture> lectures) const;
    // Not yet wired: the install attribution and the stale-result refetch get the lectures of a current refresh.
    void attributeInstall(const QList<Lecture> &) { }
    void refetchStaleResults(const QList<Lecture> &lectures, const RefreshTicket &ticket);
    QCoro::Task<void> drainResultRefetches();
    QStringList staleResultIds(const QList<Lecture> &lectures) const;
    bool isCurrentListTicket(const RefreshTicket &ticket) const;
    void announceResultWrite(const QString &lectureId);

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

    // Cached lecture results.
    struct RefetchMemo
    {
        int failures = 0;
        bool fetched = false;
        std::optional<time::Instant> stamp;
    };
    struct PendingRefetch
    {
        QList<Lecture> lectures;
        RefreshTicket ticket;
    };
    std::function<LectureResultFetcher *()> m_resultFetcher;
    LectureResultFetcher *resultFetcher() const;
    KeyedRefreshGuard m_resultGuard;
    QHash<QString, int> m_resultRevision;
    QHash<QString, RefetchMemo> m_resultRefetchMemo;
    std::optional<PendingRefetch> m_pendingRefetch;
    bool m_draining = false;
    // Moved on by resetCache, so a loop that was draining drops what it still held.
    qint64 m_refetchEpoch = 0;
};

/// The run's lecture repository; the composition root installs it (reading it from a container without it throws).
extern const state::Provider<LectureRepository> lectureRepositoryProvider;

} // namespace tavoni
