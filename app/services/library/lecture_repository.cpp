/*
 * Keeps the device's copy of the lecture list in step with the server and answers reads from it.
 * ensureFresh decides whether a refresh is due; run fetches the list, merges it with the stored
 * rows and writes the batch, checking its ticket before and after the write so that a superseded
 * refresh records nothing further. Single-lecture updates number their writes, which lets a list
 * fetched earlier avoid overwriting them. Work that resumes after a request first checks that the
 * repository still exists, and then that the account is unchanged before writing to the store.
 */
#include "app/services/library/lecture_repository.h"

#include "app/core/list_parse.h"
#include "app/data/local_database.h"
#include "app/models/sample_lecture_id.h"
#include "app/services/api/api_service.h"
#include "app/services/library/lecture_merge.h"
#include "app/services/library/lecture_refresh_write.h"
#include "app/services/session/purged_lectures.h"
#include "platform/async/spawn.h"
#include "platform/time/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <stdexcept>

namespace tavoni {

namespace {

db::Collection<LectureEntity> lectures()
{
    return LocalDatabase::instance().collection<LectureEntity>();
}

// One row per id: a list naming a task twice would otherwise store it twice and break the unique key, failing
// every refresh after it. The first record of an id is kept.
QList<Lecture> firstOfEachId(QList<Lecture> parsed)
{
    QSet<QString> seen;
    seen.reserve(parsed.size());
    // The first record survives because the elements are visited front to back while the set
    // fills.
    parsed.removeIf([&seen](const Lecture &lecture) {
        if (seen.contains(lecture.id))
            return true;
        seen.insert(lecture.id);
        return false;
    });
    return parsed;
}

// Compact JSON array for the note cache; an empty list gives "[]", which differs from the absent
// value saveNote passes when the boxes were not edited.
QString boxesText(const QList<CoreBox> &boxes)
{
    QJsonArray items;
    for (const CoreBox &box : boxes)
        items.append(
            QJsonObject { { QStringLiteral("start"), box.start }, { QStringLiteral("box_md"), box.boxMarkdown } });
    return QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
}

QList<Lecture> lecturesOf(const std::vector<LectureEntity> &rows)
{
    QList<Lecture> list;
    list.reserve(qsizetype(rows.size()));
    for (const LectureEntity &row : rows)
        list.append(lectureFromRow(row));
    return list;
}

} // namespace

// The result cache asks this repository's guard whether a ticket still holds, so resetting the
// guard also outdates the cache's refetches.
LectureRepository::LectureRepository(ApiService &api, ListParseLedger &ledger, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_ledger(ledger)
    , m_results([this](const RefreshTicket &ticket) { return m_guard.isCurrentTicket(ticket); })
{
    connect(&m_results, &LectureResultCache::resultWrites, this, &LectureRepository::resultWrites);
}

QList<Lecture> LectureRepository::readLocal() const
{
    const auto shown
        = LectureQueries::localDeletedAtIsNull() && !LectureQueries::statusEqualTo(QStringLiteral("archived"));
    return lecturesOf(lectures().query().where(shown).findAll());
}

// Unlike readLocal this does not filter, so a lecture that is archived or deleted on this device
// is still found.
std::optional<Lecture> LectureRepository::getByServerId(const QString &serverId) const
{
    const std::optional<LectureEntity> row
        = lectures().query().where(LectureQueries::serverIdEqualTo(serverId)).findFirst();
    if (!row)
        return std::nullopt;
    return lectureFromRow(*row);
}

QCoro::Task<void> LectureRepository::watchLocalChanges(QObject *context, std::function<void()> onChange)
{
    db::ChangeWatcher *watcher = lectures().watch();
    // Connected before the wait below, so a change made while earlier writes settle is not missed.
    QObject::connect(watcher, &db::ChangeWatcher::changed, context, onChange);
    QPointer<QObject> alive(context);
    co_await LocalDatabase::settleWritesBeforeWatch();
    // The context may be destroyed during the wait. If it is still there, it gets one call even
    // when nothing changed, which serves as its first listing.
    if (alive)
        onChange();
}

QCoro::Task<bool> LectureRepository::ensureFresh(bool forcePendingRefresh)
{
    // Reads just the status column, which is enough to tell an empty store from a filled one and
    // to spot lectures in progress. Rows deleted on this device do not count, so a store holding
    // nothing else is treated as empty.
    const std::vector<QString> statuses
        = lectures().query().where(LectureQueries::localDeletedAtIsNull()).project(&LectureEntity::status);
    if (statuses.empty()) {
        // With nothing to show, the first fetch is awaited directly and its failure reaches the
        // caller; further down a failure becomes false, because there is a local copy to fall back
        // on.
        const async::Future<QList<Lecture>> first = refreshFromServer();
        co_await first;
        co_return true;
    }
    bool force = forcePendingRefresh;
    for (const QString &status : statuses)
        force = force || isInFlightStatus(status);
    // One stored lecture in "processing" forces the check, so the list is asked for again after 5
    // s instead of after more than 300 s.
    if (!shouldRefreshFromServer(force, m_lastRefreshAt, time::clock().monotonic()))
        co_return true;
    const async::Future<QList<Lecture>> refresh = refreshFromServer();
    co_await async::finished(refresh);
    co_return !refresh.hasFailed();
}

async::Future<QList<Lecture>> LectureRepository::refreshFromServer()
{
    return m_guard.single([this](const RefreshTicket &ticket) { return run(ticket); });
}

QCoro::Task<QList<Lecture>> LectureRepository::run(RefreshTicket ticket)
{
    const QPointer<LectureRepository> self(this);
    // Noted before the request leaves. If it is 4 and refreshListFields stores number 5 during the
    // fetch, 5 > 4 marks that lecture's list fields as newer than this list; a number of 4 or less
    // does not.
    const qint64 listFieldsSeqAtStart = m_listFieldsSeq;

    QCoro::Task<ParsedList<Lecture>> fetch = m_api.getTasks(m_ledger);
    const ParsedList<Lecture> read = co_await std::move(fetch);
    // Members must not be touched after this point if the object is gone, and there is no list to
    // answer with, so the refresh fails.
    if (!self)
        throw std::runtime_error("the lecture repository went away during the refresh");

    // A dropped record could be the very lecture that seems to be missing, so an incomplete list
    // neither proves rows gone nor counts as a refresh.
    const bool complete = read.dropped == 0;
    const QList<Lecture> parsed = firstOfEachId(read.items);
    QStringList ids;
    ids.reserve(parsed.size());
    for (const Lecture &lecture : parsed)
        ids.append(lecture.id);

    LectureRefreshBatch batch { parsed, mergeWithLocal(parsed, storedLecturesByServerId(ids)), {}, {} };
    if (complete) {
        const auto terminal = LectureQueries::statusEqualTo(QStringLiteral("failed"))
            || LectureQueries::statusEqualTo(QStringLiteral("canceled"));
        const QSet<QString> fetched(ids.cbegin(), ids.cend());
        for (const LectureEntity &row : staleTerminalRows(lectures().query().where(terminal).findAll(), fetched))
            batch.staleIds.push_back(row.id);
    }

    // The ticket was lost during the fetch: the caller still gets the merged list, but nothing is
    // stored.
    if (!m_guard.isCurrentTicket(ticket))
        co_return excludeArchived(lecturesOf(batch.merged));
    const auto stillCurrent = [this, &ticket] { return m_guard.isCurrentTicket(ticket); };
    std::optional<std::vector<LectureEntity>> written;
    LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
        // Checked again inside the transaction, since the ticket may have lapsed before it began;
        // written then stays empty.
        if (!stillCurrent())
            return;
        // Collected inside the transaction so that single-lecture writes made up to this moment
        // are included.
        for (auto it = m_listFieldsFreshSeq.cbegin(); it != m_listFieldsFreshSeq.cend(); ++it) {
            if (it.value() > listFieldsSeqAtStart)
                batch.listFieldsWrittenSince.insert(it.key());
        }
        // The batch is passed as a copy, which leaves batch.merged whole for the fallback answer
        // below.
        written = writeRefreshBatch(txn, batch, stillCurrent);
    });
    if (!written || !stillCurrent())
        co_return excludeArchived(lecturesOf(written ? *written : batch.merged));

    // After an incomplete list the old time stays, so the next check comes due as if this refresh
    // had not happened.
    if (complete)
        m_lastRefreshAt = time::clock().monotonic();
    m_refreshPending = false;
    const QList<Lecture> current = lecturesOf(*written);
    attributeInstall(current);
    // The ticket goes along so that refetches can be recognised as outdated after a reset.
    m_results.refetchStaleResults(current, ticket);
    co_return withSampleFirst(excludeArchived(current));
}

QList<Lecture> LectureRepository::withSampleFirst(QList<Lecture> lectures) const
{
    // Taken out first and then put back from its stored row, so the sample appears at most once,
    // at the front, and not at all when it was deleted on this device.
    lectures.removeIf([](const Lecture &lecture) { return isSampleLectureId(lecture.id); });
    // Qualified because the parameter named lectures hides the helper function.
    const std::optional<LectureEntity> sample
        = tavoni::lectures().query().where(LectureQueries::serverIdEqualTo(kSampleLectureId)).findFirst();
    if (sample && !sample->localDeletedAt)
        lectures.prepend(lectureFromRow(*sample));
    return lectures;
}

QCoro::Task<void> LectureRepository::refreshListFields(QString lectureId)
{
    const QPointer<LectureRepository> self(this);
    // Captured before the request, so an answer that arrives after an account switch is not
    // written into the other account's data.
    const AccountStamp stamp = RefreshGuard::captureAccount();
    QCoro::Task<Lecture> fetch = m_api.getTask(lectureId);
    const Lecture task = co_await std::move(fetch);
    // An answer without list fields has nothing to add, and storing it would mark unknown values
    // as known.
    if (!self || !task.listFieldsKnown)
        co_return;
    LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
        if (!RefreshGuard::isCurrentAccount(stamp))
            return;
        // Incremented before use, so the number is higher than the one any running refresh noted
        // at its start.
        m_listFieldsFreshSeq.insert(lectureId, ++m_listFieldsSeq);
        const db::Collection<LectureEntity> collection = lectures();
        std::optional<LectureEntity> row
            = collection.query().where(LectureQueries::serverIdEqualTo(lectureId)).findFirst();
        if (!row || !PurgedLectures::allowsWrite(lectureId, PurgedLectures::noRequestDeparted))
            return;
        row->listGist = task.listGist;
        row->isRecording = task.isRecording;
        row->listFieldsKnown = true;
        // An opened time already stored is not cleared by an answer that lacks one.
        if (task.openedAt)
            row->openedAt = task.openedAt;
        collection.put(txn, *row);
    });
}

// Without a last refresh time the next ensureFresh asks the server. The sequence counter is not
// set back, so numbers noted by a refresh under way stay comparable.
void LectureRepository::resetCache()
{
    m_lastRefreshAt.reset();
    m_guard.reset();
    m_listFieldsFreshSeq.clear();
    m_results.resetRefetch();
}

// Answers false when the result was already downloaded and true once the fetch has gone through,
// even if the row could not be marked afterwards; a failed fetch throws.
QCoro::Task<bool> LectureRepository::prefetchResult(QString lectureId)
{
    const std::optional<Lecture> lecture = getByServerId(lectureId);
    if (lecture && lecture->resultDownloaded)
        co_return false;
    const QPointer<LectureRepository> self(this);
    const AccountStamp stamp = RefreshGuard::captureAccount();
    QCoro::Task<void> ensure = m_results.resultFetcher()->ensureResultCached(lectureId);
    co_await std::move(ensure);
    if (!self)
        co_return true;
    db::Database &database = LocalDatabase::instance();
    database.writeTxn([&](db::WriteTxn &txn) {
        // Both conditions are tested inside the transaction, because the account may have changed
        // or the lecture been purged while the result was loading.
        if (RefreshGuard::isCurrentAccount(stamp)
            && PurgedLectures::allowsWrite(lectureId, PurgedLectures::noRequestDeparted))
            LectureResultCache::markResultRowPresentInTxn(database, txn, { lectureId });
    });
    co_return true;
}

QCoro::Task<std::optional<time::Instant>> LectureRepository::saveNote(QString lectureId, time::Instant baseStamp,
    std::optional<QList<CoreBox>> boxes, std::optional<QString> detailedMd, std::optional<QString> summaryMd)
{
    const QPointer<LectureRepository> self(this);
    const AccountStamp stamp = RefreshGuard::captureAccount();
    QCoro::Task<std::optional<time::Instant>> send
        = m_api.updateNote(lectureId, baseStamp, boxes, detailedMd, summaryMd);
    // A failed save throws here, before the cached notes are touched, so the cache does not get
    // ahead of the server.
    const std::optional<time::Instant> newStamp = co_await std::move(send);
    if (!self)
        co_return newStamp;
    // The account stamp from before the request goes with the update, and parts that were not
    // edited stay absent instead of being passed as empty.
    m_results.updateCachedNotes(stamp, boxes ? std::optional<QString>(boxesText(*boxes)) : std::nullopt, detailedMd,
        newStamp, lectureId, summaryMd);
    // Not awaited: the note is already saved, so a failure to refresh the list fields must not
    // make the save look failed.
    async::spawn(refreshListFields(lectureId), QStringLiteral("[LectureRepository] "));
    co_return newStamp;
}

// A container has to install its own repository here; asking for it before that throws instead of
// creating one without its dependencies.
const state::Provider<LectureRepository> lectureRepositoryProvider { QStringLiteral("lectureRepository"),
    state::Lifetime::KeepAlive, [](state::Ref &) -> LectureRepository * {
        throw std::logic_error("the lecture repository is not installed in this container");
    } };

} // namespace tavoni
