/*
 * Stores lecture results on the device and refetches those whose notes have moved on at the
 * server. Fetched results, pages of the first download and note edits each write in a transaction,
 * and listeners are told through announceResultWrite only after it has committed. Per-lecture
 * tickets in m_resultGuard keep a slow fetch from overwriting a later edit. A list refresh hands
 * its lectures to refetchStaleResults, where one loop at a time compares stamps and refetches
 * lecture by lecture, while a memo of outcomes limits repeated requests for the same stamp.
 */
#include "app/services/library/lecture_result_cache.h"

#include "app/data/lecture_entity.h"
#include "app/data/local_database.h"
#include "app/services/library/result_data_service.h"
#include "app/services/session/purged_lectures.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"

#include <QPointer>
#include <QSet>

#include <exception>
#include <stdexcept>

namespace tavoni {

namespace {

db::Collection<LectureResultEntity> resultsOf(db::Database &database)
{
    return database.collection<LectureResultEntity>();
}

} // namespace

// The writer is usable only while the transaction of txn is open; writeInitialSyncPage closes it
// afterwards.
InitialSyncResultWriter::InitialSyncResultWriter(db::Database &database, db::WriteTxn &txn)
    : m_database(database)
    , m_txn(txn)
{
}

// Adds results only for lectures that have none stored; a cached row wins over the page. With "a"
// stored and rows a, b, b coming in, only the first b is inserted. It may be called several times
// for one page, and m_writtenIds collects the ids of all calls.
void InitialSyncResultWriter::write(std::vector<LectureResultEntity> rows)
{
    // Catches a page callback that kept the writer and uses it after its transaction has ended.
    if (m_closed)
        throw std::logic_error("첫 내려받기 결과 쓰개는 저장소가 연 거래 안에서만 쓴다");
    if (rows.empty())
        return;
    QStringList ids;
    for (const LectureResultEntity &row : rows)
        ids.append(row.serverId);
    const QStringList stored = LectureResultQueries::cachedServerIds(m_database, ids);
    const QSet<QString> present(stored.cbegin(), stored.cend());
    std::vector<LectureResultEntity> inserted;
    QStringList insertedIds;
    for (LectureResultEntity &row : rows) {
        // The present set was read before this loop and cannot know of duplicates inside the
        // batch, so insertedIds is searched as well.
        if (present.contains(row.serverId) || insertedIds.contains(row.serverId))
            continue;
        // The id is taken before the row is moved from on the next line.
        insertedIds.append(row.serverId);
        inserted.push_back(std::move(row));
    }
    if (inserted.empty())
        return;
    // The rows must be stored before the marking, which flags only lectures whose result row it
    // can find.
    resultsOf(m_database).putAll(m_txn, inserted);
    LectureResultCache::markResultRowPresentInTxn(m_database, m_txn, insertedIds);
    m_writtenIds.append(insertedIds);
}

LectureResultCache::LectureResultCache(std::function<bool(const RefreshTicket &)> isCurrentList, QObject *parent)
    : QObject(parent)
    , m_isCurrentList(std::move(isCurrentList))
{
}

// Throws when no fetcher source is set and also when the source returns null. In the refetch loop
// that exception counts as a failed attempt for the lecture at hand.
LectureResultFetcher *LectureResultCache::resultFetcher() const
{
    LectureResultFetcher *fetcher = m_resultFetcher ? m_resultFetcher() : nullptr;
    if (!fetcher)
        throw std::logic_error("the lecture repository has no result fetcher");
    return fetcher;
}

std::optional<LectureResultEntity> LectureResultCache::getLectureResult(const QString &lectureId) const
{
    return resultsOf(LocalDatabase::instance())
        .query()
        .where(LectureResultQueries::serverIdEqualTo(lectureId))
        .findFirst();
}

// Take the ticket before the request starts and hand it to saveLectureResult with the answer. A
// note edit or invalidateResultTickets in between makes it stale, and the answer is then dropped.
RefreshTicket LectureResultCache::captureResultTicket(const QString &lectureId) const
{
    return m_resultGuard.capture(lectureId);
}

void LectureResultCache::invalidateResultTickets(const QString &lectureId)
{
    m_resultGuard.reset(lectureId);
}

// Sets resultDownloaded on the lecture rows, but only for ids whose result row is really stored,
// so the flag cannot run ahead of the data. It never clears the flag. Lectures without a row and
// those already flagged are skipped, which spares needless writes.
void LectureResultCache::markResultRowPresentInTxn(
    db::Database &database, db::WriteTxn &txn, const QStringList &lectureIds)
{
    if (lectureIds.isEmpty())
        return;
    const QStringList withResult = LectureResultQueries::cachedServerIds(database, lectureIds);
    if (withResult.isEmpty())
        return;
    const db::Collection<LectureEntity> lectures = database.collection<LectureEntity>();
    for (const QString &id : withResult) {
        std::optional<LectureEntity> row = lectures.query().where(LectureQueries::serverIdEqualTo(id)).findFirst();
        if (!row || row->resultDownloaded)
            continue;
        row->resultDownloaded = true;
        lectures.put(txn, *row);
    }
}

// Call this after the commit, so a listener that reads the row finds the new one. The revision
// goes up before the signal for the same reason.
void LectureResultCache::announceResultWrite(const QString &lectureId)
{
    m_resultRevision[lectureId] += 1;
    Q_EMIT resultWrites(lectureId);
}

bool LectureResultCache::saveLectureResult(
    const LectureResult &values, const QString &lectureId, const RefreshTicket &ticket)
{
    const time::Instant cachedAt = time::clock().now();
    db::Database &database = LocalDatabase::instance();
    const db::Collection<LectureResultEntity> results = resultsOf(database);
    bool written = false;
    database.writeTxn([&](db::WriteTxn &txn) {
        const auto current = [&] { return m_resultGuard.isCurrentTicket(lectureId, ticket); };
        // Checked inside the transaction, so nothing can make the ticket stale between the check
        // and the write. A refused write leaves written false.
        if (!PurgedLectures::allowsWrite(lectureId, current))
            return;
        // Starting from the stored row keeps its identity, so the put updates it instead of adding
        // a second row for the lecture.
        LectureResultEntity row = results.query()
                                      .where(LectureResultQueries::serverIdEqualTo(lectureId))
                                      .findFirst()
                                      .value_or(LectureResultEntity {});
        row.serverId = lectureId;
        // The fetched result replaces these fields as a whole, absent values included, whereas
        // updateCachedNotes keeps what it is not given.
        row.schemaVersion = values.schemaVersion;
        row.scriptSegmentsJson = values.scriptJson;
        row.sectionsTreeJson = values.sectionsJson;
        row.detailedMd = values.detailedMd;
        row.summaryMd = values.summaryMd;
        row.boxesJson = values.boxesJson;
        row.suggestedQuestionsJson = values.suggestedQuestionsJson;
        row.notesUpdatedAt = values.notesUpdatedAt;
        row.sectionsUpdatedAt = values.sectionsUpdatedAt;
        row.cachedAt = cachedAt;
        results.put(txn, row);
        // In the same transaction as the result, so the flag and the row appear together.
        markResultRowPresentInTxn(database, txn, { lectureId });
        written = true;
    });
    if (!written) {
        log::write(QStringLiteral("[LectureRepository] 늦게 온 결과 응답을 버렸다(") + lectureId + QStringLiteral(")"));
        return false;
    }
    announceResultWrite(lectureId);
    return true;
}

// Runs one page of the first download in a single transaction. If the page throws, the exception
// is passed on and no result is announced.
void LectureResultCache::writeInitialSyncPage(
    db::Database &database, const std::function<void(InitialSyncResultWriter &)> &page)
{
    // Declared outside the transaction because the ids are needed after the commit, and optional
    // because the writer cannot be built until the transaction exists.
    std::optional<InitialSyncResultWriter> writer;
    try {
        database.writeTxn([&](db::WriteTxn &txn) {
            writer.emplace(database, txn);
            page(*writer);
            writer->m_closed = true;
        });
    } catch (...) {
        // The writer is still empty when the transaction failed before reaching the callback.
        if (writer)
            writer->m_closed = true;
        throw;
    }
    for (const QString &id : writer->writtenIds())
        announceResultWrite(id);
}

// Brings a note edit into the cached row. An absent argument keeps the stored value: with only
// summaryMd and notesUpdatedAt given, the boxes and the detailed text stay. The check is on the
// account and not on a result ticket, since the edit does not come from a fetch.
void LectureResultCache::updateCachedNotes(const AccountStamp &stamp, std::optional<QString> boxesJson,
    std::optional<QString> detailedMd, std::optional<time::Instant> notesUpdatedAt, const QString &lectureId,
    std::optional<QString> summaryMd)
{
    db::Database &database = LocalDatabase::instance();
    const db::Collection<LectureResultEntity> results = resultsOf(database);
    bool written = false;
    database.writeTxn([&](db::WriteTxn &txn) {
        const auto current = [&] { return RefreshGuard::isCurrentAccount(stamp); };
        if (!PurgedLectures::allowsWrite(lectureId, current))
            return;
        std::optional<LectureResultEntity> row
            = results.query().where(LectureResultQueries::serverIdEqualTo(lectureId)).findFirst();
        // An edit holds only the notes, so no row is created from it; a later fetch stores the
        // whole result.
        if (!row)
            return;
        // A result fetch that began before this edit must not bring the old notes back.
        m_resultGuard.reset(lectureId);
        if (detailedMd)
            row->detailedMd = detailedMd;
        if (summaryMd)
            row->summaryMd = summaryMd;
        if (boxesJson)
            row->boxesJson = boxesJson;
        if (notesUpdatedAt)
            row->notesUpdatedAt = notesUpdatedAt;
        results.put(txn, *row);
        written = true;
    });
    if (written)
        announceResultWrite(lectureId);
}

// --- The stale-result refetch -------------------------------------------------------------------------------------

void LectureResultCache::refetchStaleResults(const QList<Lecture> &lectures, const RefreshTicket &ticket)
{
    // The newest list replaces one still waiting. It is stored before the check below, so a loop
    // already running picks it up on its next round.
    m_pendingRefetch = PendingRefetch { lectures, ticket };
    if (m_draining || !m_resultFetcher)
        return;
    // Set before the loop is called, because a QCoro task runs at once up to its first suspension.
    // If it finished right there, setting the flag afterwards would leave it on and block later
    // loops.
    m_draining = true;
    async::spawn(drainResultRefetches(), QStringLiteral("[LectureRepository] "));
}

// Picks completed lectures with a stored result whose list stamp is newer than the cached one: a
// list stamp of 10:05 against a cached 10:00 qualifies. A lecture without a cached row, or whose
// row has no stamp, is not picked, as there is nothing to compare.
QStringList LectureResultCache::staleResultIds(const QList<Lecture> &lectures) const
{
    QStringList candidates;
    QHash<QString, time::Instant> listStamps;
    for (const Lecture &lecture : lectures) {
        if (!lecture.resultDownloaded || lecture.status != QStringLiteral("completed") || !lecture.notesUpdatedAt)
            continue;
        candidates.append(lecture.id);
        listStamps.insert(lecture.id, *lecture.notesUpdatedAt);
    }
    if (candidates.isEmpty())
        return {};
    const std::vector<CachedResultStamp> cached
        = LectureResultQueries::cachedResultStamps(LocalDatabase::instance(), candidates);
    QHash<QString, std::optional<time::Instant>> cachedStamps;
    for (const CachedResultStamp &row : cached)
        cachedStamps.insert(row.serverId, row.notesUpdatedAt);
    QStringList stale;
    for (const QString &id : candidates) {
        const time::Instant listStamp = listStamps.value(id);
        const auto memo = m_resultRefetchMemo.constFind(id);
        // A stamp is settled once it was fetched or has failed three times, so later lists with
        // the same stamp ask no more. A different stamp in the list opens the lecture again.
        if (memo != m_resultRefetchMemo.cend() && memo->stamp == listStamp && (memo->fetched || memo->failures >= 3))
            continue;
        const auto stored = cachedStamps.constFind(id);
        if (stored != cachedStamps.cend() && stored.value() && stampIsNewer(listStamp, *stored.value()))
            stale.append(id);
    }
    return stale;
}

// Works through the waiting lists one after another, with one request at a time. Every await may
// outlive the cache or a reset, so members are used again only after self is checked, and the
// epoch tells whether m_draining still belongs to this loop.
QCoro::Task<void> LectureResultCache::drainResultRefetches()
{
    const QPointer<LectureResultCache> self(this);
    const qint64 epoch = m_refetchEpoch;
    try {
        while (self && epoch == m_refetchEpoch && m_pendingRefetch) {
            const PendingRefetch pending = std::move(*m_pendingRefetch);
            // Emptied before any await, so a list that arrives meanwhile is kept for the next
            // round and ends the while loop only when none came.
            m_pendingRefetch.reset();
            // self is tested first because m_isCurrentList is a member and must not be touched
            // once the cache is gone.
            const auto current = [&] { return self && m_isCurrentList(pending.ticket); };
            if (!current())
                continue;
            QStringList stale;
            try {
                stale = staleResultIds(pending.lectures);
            } catch (const std::exception &error) {
                log::write(QStringLiteral("[LectureRepository] 결과 재수신 후보 계산 실패: ")
                    + QString::fromUtf8(error.what()));
                // Only this list is given up; a list that arrives later is still worked through.
                continue;
            }
            QHash<QString, time::Instant> listStamps;
            for (const Lecture &lecture : pending.lectures) {
                if (lecture.notesUpdatedAt)
                    listStamps.insert(lecture.id, *lecture.notesUpdatedAt);
            }
            for (const QString &id : stale) {
                // Asked again before each lecture, since the await of the previous one gave time
                // for the list to become outdated.
                if (!current())
                    break;
                const time::Instant listStamp = listStamps.value(id);
                try {
                    QCoro::Task<ListStampRefetchOutcome> refetch = resultFetcher()->refreshIfListStampNewer(id);
                    const ListStampRefetchOutcome outcome = co_await std::move(refetch);
                    // Any other outcome leaves the memo as it was, so the lecture can be picked
                    // again from the next list.
                    if (self && outcome == ListStampRefetchOutcome::fetched)
                        m_resultRefetchMemo.insert(id, RefetchMemo { 0, true, listStamp });
                } catch (const std::exception &error) {
                    if (!self)
                        co_return;
                    const auto memo = m_resultRefetchMemo.constFind(id);
                    // Counted per stamp: neither newer than the other is the same stamp.
                    const bool sameStamp = memo != m_resultRefetchMemo.cend() && memo->stamp
                        && !stampIsNewer(listStamp, *memo->stamp) && !stampIsNewer(*memo->stamp, listStamp);
                    // Failures for one stamp count 1, 2, 3, and staleResultIds then leaves the
                    // lecture out. A failure for another stamp starts again at 1.
                    const int failures = sameStamp ? memo->failures + 1 : 1;
                    m_resultRefetchMemo.insert(id, RefetchMemo { failures, false, listStamp });
                    log::write(QStringLiteral("[LectureRepository] 새 노트 도장 결과 재수신 실패(%1, %2회): %3")
                                   .arg(id)
                                   .arg(failures)
                                   .arg(QString::fromUtf8(error.what())));
                }
            }
        }
    } catch (...) {
        // After a reset the flag may already belong to a newer loop, so a loop from an earlier
        // epoch must not clear it.
        if (self && epoch == m_refetchEpoch)
            m_draining = false;
        throw;
    }
    if (self && epoch == m_refetchEpoch)
        m_draining = false;
}

// Forgets outcomes and the waiting list, so earlier failures no longer hold back a lecture. The
// flag is cleared at once even if an old loop is still suspended; the raised epoch keeps that loop
// from taking new lists.
void LectureResultCache::resetRefetch()
{
    m_resultRefetchMemo.clear();
    m_pendingRefetch.reset();
    // A loop still draining ends after its current lecture; the next list starts a new one.
    ++m_refetchEpoch;
    m_draining = false;
}

} // namespace tavoni
