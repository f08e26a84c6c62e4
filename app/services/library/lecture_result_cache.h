#pragma once

#include "app/data/lecture_result_entity.h"
#include "app/models/lecture.h"
#include "app/services/api/result_records.h"
#include "app/services/session/keyed_refresh_guard.h"
#include "app/services/session/refresh_guard.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tavoni {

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
    friend class LectureResultCache;
    db::Database &m_database;
    db::WriteTxn &m_txn;
    QStringList m_writtenIds;
    bool m_closed = false;
};

/// The lectures' results (script, sections, notes) as cached on this device, one row per lecture: written only while
/// the ticket taken before the request is current, never for a purged lecture, and announced after every write.
/// After a current list refresh it refetches, one lecture at a time, the results whose notes the list shows newer
/// than the cached row, giving up on a stamp after three failures. UI thread only; the local database must be open.
class LectureResultCache : public QObject
{
    Q_OBJECT

public:
    /// `isCurrentList` tells whether the list refresh a refetch was asked by is still the current one.
    explicit LectureResultCache(std::function<bool(const RefreshTicket &)> isCurrentList, QObject *parent = nullptr);

    /// Where the writes and the stale-result refetch find the fetcher (which itself reads the lecture repository, so
    /// it is looked up when first needed); the composition root sets it once.
    void setResultFetcher(std::function<LectureResultFetcher *()> fetcher) { m_resultFetcher = std::move(fetcher); }
    /// The fetcher; fails when none was set.
    LectureResultFetcher *resultFetcher() const;

    std::optional<LectureResultEntity> getLectureResult(const QString &lectureId) const;
    /// Taken before a result is requested; a save with it writes only while no note edit, deletion of the cached
    /// result or account boundary came between.
    RefreshTicket captureResultTicket(const QString &lectureId) const;
    void invalidateResultTickets(const QString &lectureId);
    /// Stores a result as the lecture's cached row; false (and nothing written) when the ticket went stale.
    bool saveLectureResult(const LectureResult &result, const QString &lectureId, const RefreshTicket &ticket);
    /// How many result writes of the lecture this run has seen; a holder of an older copy reloads.
    int resultRevision(const QString &lectureId) const { return m_resultRevision.value(lectureId); }
    /// Writes edited notes into the cached row (only the given parts) while `stamp` is current; a result fetch
    /// that began earlier can no longer overwrite them. Nothing happens without a cached row.
    void updateCachedNotes(const AccountStamp &stamp, std::optional<QString> boxesJson,
        std::optional<QString> detailedMd, std::optional<time::Instant> notesUpdatedAt, const QString &lectureId,
        std::optional<QString> summaryMd);
    /// Runs `page` inside one write transaction with a result writer; after the commit announces every result the
    /// writer inserted. A failure is passed on.
    void writeInitialSyncPage(db::Database &database, const std::function<void(InitialSyncResultWriter &)> &page);
    /// Inside an open write transaction: marks the lectures among `lectureIds` that have a result row.
    static void markResultRowPresentInTxn(db::Database &database, db::WriteTxn &txn, const QStringList &lectureIds);

    /// After a current list refresh: refetches the results its lectures show newer notes for. A refetch still
    /// working takes the newest list when it is done with its lecture.
    void refetchStaleResults(const QList<Lecture> &lectures, const RefreshTicket &ticket);
    /// True while the stale-result refetch after a list refresh is still working through its lists.
    bool isRefetchingResults() const { return m_draining; }
    /// Forgets what the refetch remembered; a refetch still working ends after its current lecture.
    void resetRefetch();

Q_SIGNALS:
    /// After the cached result of `lectureId` was written.
    void resultWrites(QString lectureId);

private:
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

    void announceResultWrite(const QString &lectureId);
    QCoro::Task<void> drainResultRefetches();
    QStringList staleResultIds(const QList<Lecture> &lectures) const;

    std::function<bool(const RefreshTicket &)> m_isCurrentList;
    std::function<LectureResultFetcher *()> m_resultFetcher;
    KeyedRefreshGuard m_resultGuard;
    QHash<QString, int> m_resultRevision;
    QHash<QString, RefetchMemo> m_resultRefetchMemo;
    std::optional<PendingRefetch> m_pendingRefetch;
    bool m_draining = false;
    // Moved on by resetRefetch, so a loop that was draining drops what it still held.
    qint64 m_refetchEpoch = 0;
};

} // namespace tavoni
