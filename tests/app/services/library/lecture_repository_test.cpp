/*
 * Runs the lecture repository end to end: requests go to a fake backend, rows go to a fresh local
 * database, and time moves by a manual clock. Most tests store rows, set what the task list will
 * answer, refresh, and compare the rows afterwards. Races are staged with a latch that holds the
 * list reply, so a test can write rows, reset the repository or switch accounts while a refresh is
 * under way. Later tests cover the trash, renaming and the report that a lecture was opened.
 */
#include "app/core/account_boundary.h"
#include "app/core/list_parse_ledger.h"
#include "app/models/sample_lecture_id.h"
#include "app/providers/lecture_operations.h"
#include "app/services/library/lecture_opened_service.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/session/purged_lectures.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/manual_clock.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_neighbours.h"
#include "tests/support/reply_latch.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <functional>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::FakeTask;
using fakebackend::RecordedRequest;
using fakebackend::Reply;
using test::await;

const time::Instant t0 = time::Instant::fromSeconds(1700000000);

QString iso(time::Instant at)
{
    return time::formatIso(at);
}

/// A task record as the server lists it, with `fields` added or replacing the defaults.
QJsonObject record(const QString &id, const QJsonObject &fields = {})
{
    // The defaults carry no last_progress_at, folder_id, opened_at or list_gist, so a test that
    // does not add such a key is testing a record in which it is missing.
    QJsonObject task { { "id", id }, { "lecture_title", QStringLiteral("서버 제목 ") + id }, { "created_at", iso(t0) },
        { "status", "completed" }, { "progress", 1 }, { "progress_epoch", 0 } };
    // Inserting under an existing key replaces its value. A null passed in fields stays in the
    // record as an explicit null, which the merge treats differently from a missing key for
    // list_gist.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        task.insert(it.key(), it.value());
    return task;
}

// Takes the future by value, so the coroutine keeps its own copy for as long as it is suspended,
// whatever the caller does with the original.
QCoro::Task<QList<Lecture>> settled(async::Future<QList<Lecture>> refresh)
{
    co_return co_await refresh;
}

std::string tasksBody(const QJsonArray &records)
{
    return QJsonDocument(QJsonObject { { "tasks", records } }).toJson(QJsonDocument::Compact).toStdString();
}

// The progress time is left unset, so cases about dated rows have to add it.
LectureEntity storedRow(const QString &id, const QString &status = QStringLiteral("completed"))
{
    LectureEntity row;
    row.serverId = id;
    row.title = QStringLiteral("저장된 제목");
    row.createdAt = t0;
    row.status = status;
    return row;
}

// The repository against the fake backend on 127.0.0.1, signed in as the demo account, over a fresh local
// database and a clock that moves only when told.
class LectureRepositoryTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        test::LocalDatabaseTest::SetUp();
        initialized();
        // The clock and the boundary are installed before the server and the repository are built,
        // so that neither is constructed against the real ones.
        time::setClock(&clock);
        setAccountBoundary(&boundary);
        server = std::make_unique<test::SignedInLibrary>();
        repository = std::make_unique<LectureRepository>(*server->api, ledger);
    }

    void TearDown() override
    {
        // A failed assertion can end a test while replies are still held. They are let go first,
        // so that the server is not torn down with a handler waiting.
        latch.release();
        // The repository was built on the server's api and therefore goes before it. The global
        // clock and boundary pointers are cleared after both, while the fixture members they point
        // to still exist.
        repository.reset();
        server.reset();
        setAccountBoundary(nullptr);
        time::setClock(nullptr);
        test::LocalDatabaseTest::TearDown();
    }

    /// The task list answers with `records` (after the latch lets it pass) instead of the library's.
    void serveList(const QJsonArray &records) { serveLists({ records }); }
    /// Successive requests get successive lists, the last one every request after; each request's list is the one
    /// due when it arrived.
    void serveLists(const std::vector<QJsonArray> &lists)
    {
        // The handler outlives this call, so it shares ownership of the bodies and the counter.
        // The counter is also kept in listsServed, where waitForListRequest reads it; a new call
        // starts again from zero.
        auto bodies = std::make_shared<std::vector<std::string>>();
        for (const QJsonArray &records : lists)
            bodies->push_back(tasksBody(records));
        auto arrived = std::make_shared<std::atomic<std::size_t>>(0);
        listsServed = arrived;
        server->backend.on("GET", "/api/v1/tasks", [this, bodies, arrived](const RecordedRequest &) {
            // The list is chosen before the latch, so a held request keeps the one due on its
            // arrival. With two lists, requests one, two and three get indexes 0, 1 and 1. At
            // least one list must be given, since size() - 1 would wrap on none. The counter is
            // atomic because the test's thread carries on while a handler waits here.
            const std::size_t index = std::min(arrived->fetch_add(1), bodies->size() - 1);
            latch.pass();
            return Reply::json(200, (*bodies)[index]);
        });
    }

    // Counts from the backend's log, which clearLog empties, unlike listsServed, which runs on
    // from the last serveLists call.
    int listRequests() const { return int(server->backend.requestsTo("GET", "/api/v1/tasks").size()); }
    /// Until `count` requests of the served lists have taken their list (and wait at the latch).
    void waitForListRequest(std::size_t count = 1)
    {
        // The pointer is null until a list has been served, hence the first check. A timeout is
        // recorded as a failure but returns from this helper alone, so the calling test goes on.
        ASSERT_TRUE(test::spinUntil([&] { return listsServed && *listsServed >= count; }));
    }

    QList<Lecture> refreshed() { return await(settled(repository->refreshFromServer())); }

    LectureEntity store(LectureEntity row) { return stored(std::move(row)); }
    std::vector<LectureEntity> rowsOf(const QString &id) const
    {
        return LocalDatabase::instance()
            .collection<LectureEntity>()
            .query()
            .where(LectureQueries::serverIdEqualTo(id))
            .findAll();
    }
    // Gives the first match and so hides duplicates; tests that care about them count rowsOf
    // instead.
    std::optional<LectureEntity> row(const QString &id) const
    {
        const std::vector<LectureEntity> rows = rowsOf(id);
        return rows.empty() ? std::nullopt : std::optional<LectureEntity>(rows.front());
    }

    time::ManualClock clock { t0 };
    ManualAccountBoundary boundary;
    std::unique_ptr<test::SignedInLibrary> server;
    // Declared before the repository, which is constructed with it, so that it is destroyed later.
    ListParseLedger ledger;
    std::unique_ptr<LectureRepository> repository;
    test::ReplyLatch latch;
    std::shared_ptr<std::atomic<std::size_t>> listsServed;
};

TEST_F(LectureRepositoryTest, a_refresh_stores_the_library_and_the_lists_read_it_back)
{
    FakeTask lecture;
    lecture.title = "세포 호흡";
    lecture.status = "completed";
    lecture.progress = 1;
    lecture.createdAt = "2026-03-02T09:00:00Z";
    lecture.listGist = "해당과정과 전자전달계";
    const QString id = QString::fromStdString(server->library.addTask(server->user, lecture));
    store(storedRow(kSampleLectureId));
    LectureEntity archived = storedRow(QStringLiteral("archived-1"), QStringLiteral("archived"));
    store(archived);
    LectureEntity deletedHere = storedRow(QStringLiteral("deleted-here"));
    deletedHere.localDeletedAt = t0;
    store(deletedHere);

    const QList<Lecture> listed = refreshed();

    // The server listed one lecture, yet two come back: the result is read from the store, with
    // the sample first. The archived row and the one deleted on this device are left out.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].id, kSampleLectureId);
    EXPECT_EQ(listed[1].id, id);
    EXPECT_EQ(listed[1].title, QStringLiteral("세포 호흡"));
    EXPECT_EQ(listed[1].listGist, QStringLiteral("해당과정과 전자전달계"));
    EXPECT_TRUE(listed[1].listFieldsKnown);
    QStringList local;
    for (const Lecture &each : repository->readLocal())
        local << each.id;
    EXPECT_EQ(local, QStringList({ kSampleLectureId, id }));
    // Looking up by id does not filter as the lists do: a row deleted on this device is still
    // found.
    ASSERT_TRUE(repository->getByServerId(QStringLiteral("deleted-here")));
    EXPECT_FALSE(repository->getByServerId(QStringLiteral("nowhere")));
}

// All cases go through a single refresh. Each gets its own id, task-1 onwards, its stored row if
// it has one, and one record in the common list, so the test also shows that records in one batch
// do not affect one another.
TEST_F(LectureRepositoryTest, a_refresh_merges_each_record_into_its_stored_row)
{
    struct Case
    {
        const char *name;
        std::function<void(LectureEntity &)> stored; // none: no stored row
        QJsonObject incoming;
        std::function<void(const LectureEntity &)> expect;
    };
    // A stored snapshot at epoch 2, dated t0 + 60s, against which the progress cases set their
    // records.
    const auto processing = [](LectureEntity &row) {
        row.status = QStringLiteral("processing");
        row.processProgress = 0.4;
        row.failureMessage = QStringLiteral("잠시 지연되고 있어요");
        row.progressEpoch = 2;
        row.lastProgressAt = t0 + 60s;
    };
    // The failure message is checked too, since keeping the status but losing the message would
    // mean the snapshot had been split.
    const auto keptProgress = [](const LectureEntity &row) {
        EXPECT_EQ(row.status.value(), QStringLiteral("processing"));
        EXPECT_DOUBLE_EQ(row.processProgress, 0.4);
        EXPECT_EQ(row.failureMessage, QStringLiteral("잠시 지연되고 있어요"));
        EXPECT_EQ(row.progressEpoch, 2);
        EXPECT_EQ(row.lastProgressAt, t0 + 60s);
    };
    const Case cases[] = {
        { "higher epoch: the whole incoming progress", processing,
            { { "status", "completed" }, { "progress", 1 }, { "progress_epoch", 3 } },
            [](const LectureEntity &row) {
                EXPECT_EQ(row.status.value(), QStringLiteral("completed"));
                EXPECT_FALSE(row.failureMessage);
                EXPECT_EQ(row.progressEpoch, 3);
                // The record has no progress time, and the higher epoch wins as a whole, so the
                // stored t0 + 60s is cleared and not carried into epoch 3.
                EXPECT_FALSE(row.lastProgressAt);
            } },
        { "lower epoch: progress stays, title, folder and times are taken", processing,
            { { "status", "failed" }, { "progress_epoch", 1 }, { "last_progress_at", iso(t0 + 900s) },
                { "lecture_title", "새 제목" }, { "folder_id", "folder-b" }, { "created_at", iso(t0 + 5s) } },
            [&](const LectureEntity &row) {
                // The record's time of t0 + 900s is far later than the stored one but is never
                // weighed, because epoch 1 is below 2. Title, folder and creation time lie outside
                // the progress snapshot and are taken all the same.
                keptProgress(row);
                EXPECT_EQ(row.title.value(), QStringLiteral("새 제목"));
                EXPECT_EQ(row.folderId, QStringLiteral("folder-b"));
                EXPECT_EQ(row.createdAt.value(), t0 + 5s);
            } },
        { "same epoch, earlier time: progress stays", processing,
            { { "status", "completed" }, { "progress_epoch", 2 }, { "last_progress_at", iso(t0 + 59s) } },
            keptProgress },
        { "same epoch, equal time: accepted", processing,
            { { "status", "completed" }, { "progress_epoch", 2 }, { "last_progress_at", iso(t0 + 60s) } },
            [](const LectureEntity &row) { EXPECT_EQ(row.status.value(), QStringLiteral("completed")); } },
        { "same epoch, undated record against a dated row: progress stays", processing,
            { { "status", "completed" }, { "progress_epoch", 2 } }, keptProgress },
        { "same epoch, both undated: accepted", [](LectureEntity &row) { row.status = QStringLiteral("queued"); },
            { { "status", "processing" }, { "progress_epoch", 0 } },
            [](const LectureEntity &row) { EXPECT_EQ(row.status.value(), QStringLiteral("processing")); } },
        { "folder null clears the folder; opened and notes stamps null keep the stored ones",
            [](LectureEntity &row) {
                row.folderId = QStringLiteral("folder-a");
                row.openedAt = t0 + 1s;
                row.notesUpdatedAt = t0 + 2s;
                row.pageCount = 12;
            },
            { { "folder_id", QJsonValue::Null }, { "opened_at", QJsonValue::Null },
                { "notes_updated_at", QJsonValue::Null } },
            [](const LectureEntity &row) {
                // Null means different things by field: for the folder it is a real value, "in no
                // folder", while for the stamps it means that the server has nothing to add. The
                // page count is missing from the record altogether and stays as well.
                EXPECT_FALSE(row.folderId);
                EXPECT_EQ(row.openedAt, t0 + 1s);
                EXPECT_EQ(row.notesUpdatedAt, t0 + 2s);
                EXPECT_EQ(row.pageCount, 12);
            } },
        { "stamps the server sends replace the stored ones",
            [](LectureEntity &row) {
                row.openedAt = t0 + 1s;
                row.sectionsUpdatedAt = t0 + 2s;
            },
            { { "opened_at", iso(t0 + 30s) }, { "sections_updated_at", iso(t0 + 40s) }, { "page_count", 3.0 } },
            [](const LectureEntity &row) {
                EXPECT_EQ(row.openedAt, t0 + 30s);
                EXPECT_EQ(row.sectionsUpdatedAt, t0 + 40s);
                // The count is sent as the floating-point number 3.0 and must come out as the
                // integer 3.
                EXPECT_EQ(row.pageCount, 3);
            } },
        { "no list_gist key: the stored list fields stay",
            [](LectureEntity &row) {
                row.listGist = QStringLiteral("저장된 요지");
                row.isRecording = true;
                row.listFieldsKnown = true;
            },
            {},
            [](const LectureEntity &row) {
                EXPECT_EQ(row.listGist, QStringLiteral("저장된 요지"));
                EXPECT_TRUE(row.isRecording);
                // What counts is whether the list_gist key is there, not its value: this record
                // lacks the key, so it says nothing about the list fields.
                EXPECT_TRUE(row.listFieldsKnown);
            } },
        { "list_gist null: the list fields are the record's",
            [](LectureEntity &row) {
                row.listGist = QStringLiteral("저장된 요지");
                row.isRecording = true;
            },
            { { "list_gist", QJsonValue::Null }, { "is_recording", false } },
            [](const LectureEntity &row) {
                EXPECT_FALSE(row.listGist);
                EXPECT_FALSE(row.isRecording);
                // The stored row did not have this flag set. A null gist under a key that is
                // present still makes the list fields known.
                EXPECT_TRUE(row.listFieldsKnown);
            } },
        { "what only the device keeps stays",
            [](LectureEntity &row) {
                row.lastPlayedAt = t0 + 7s;
                row.lastAccessedAt = t0 + 8s;
                row.resultDownloaded = true;
            },
            {},
            [](const LectureEntity &row) {
                EXPECT_EQ(row.lastPlayedAt, t0 + 7s);
                EXPECT_EQ(row.lastAccessedAt, t0 + 8s);
                EXPECT_TRUE(row.resultDownloaded);
            } },
        { "a new id: a new row from the record", nullptr,
            { { "status", "processing" }, { "progress", 0.5 }, { "progress_epoch", 4 } },
            [](const LectureEntity &row) {
                EXPECT_EQ(row.status.value(), QStringLiteral("processing"));
                EXPECT_DOUBLE_EQ(row.processProgress, 0.5);
                EXPECT_EQ(row.progressEpoch, 4);
                EXPECT_FALSE(row.lastPlayedAt);
            } },
    };

    QJsonArray records;
    std::map<QString, std::int64_t> storedIds;
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QStringLiteral("task-%1").arg(++n);
        // A std::function made from nullptr converts to false, which is how the new-id case skips
        // storing a row.
        if (c.stored) {
            LectureEntity row = storedRow(id);
            c.stored(row);
            storedIds[id] = store(row).id;
        }
        records.append(record(id, c.incoming));
    }
    serveList(records);

    refreshed();

    // Numbering starts over so that the ids come out in the order in which the rows and records
    // were set up.
    n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("task-%1").arg(++n);
        const std::vector<LectureEntity> rows = rowsOf(id);
        ASSERT_EQ(rows.size(), 1u);
        // The lookup with count comes first because operator[] would add an entry with id 0 for
        // the case that had no stored row.
        if (storedIds.count(id)) {
            EXPECT_EQ(rows.front().id, storedIds[id]);
        }
        c.expect(rows.front());
    }
}

TEST_F(LectureRepositoryTest, only_a_complete_list_deletes_and_only_absent_failed_or_canceled_rows)
{
    struct Case
    {
        const char *name;
        bool withUnreadableItem;
    };
    for (const Case &c : { Case { "complete list", false }, Case { "one unreadable item", true } }) {
        SCOPED_TRACE(c.name);
        // Both passes use one database and one repository, so rows, cached state and the request
        // log are cleared to keep the first from deciding the second.
        LocalDatabase::instance().writeTxn(
            [](db::WriteTxn &txn) { LocalDatabase::instance().collection<LectureEntity>().clear(txn); });
        repository->resetCache();
        server->backend.clearLog();
        store(storedRow(QStringLiteral("gone-failed"), QStringLiteral("failed")));
        store(storedRow(QStringLiteral("gone-canceled"), QStringLiteral("canceled")));
        store(storedRow(QStringLiteral("gone-completed"), QStringLiteral("completed")));
        store(storedRow(kSampleLectureId, QStringLiteral("failed")));
        QJsonArray records { record(QStringLiteral("listed")) };
        // An item without an id cannot be matched to a row. It is dropped, and from then on the
        // list no longer proves that a lecture it lacks is gone.
        if (c.withUnreadableItem)
            records.append(QJsonObject { { "lecture_title", "id 없는 항목" } });
        serveList(records);

        refreshed();

        EXPECT_TRUE(row(QStringLiteral("listed")));
        // The expected value is the flag itself: with the unreadable item the absent failed and
        // canceled rows stay, and with a complete list they are deleted.
        EXPECT_EQ(bool(row(QStringLiteral("gone-failed"))), c.withUnreadableItem);
        EXPECT_EQ(bool(row(QStringLiteral("gone-canceled"))), c.withUnreadableItem);
        EXPECT_TRUE(row(QStringLiteral("gone-completed")));
        EXPECT_TRUE(row(kSampleLectureId));
        EXPECT_EQ(ledger.droppedFor(ListParseSite::lectures), c.withUnreadableItem ? 1 : 0);

        // A list with a dropped item leaves the copy due; a complete one is fresh for a while.
        EXPECT_TRUE(await(repository->ensureFresh()));
        // The first request is the refresh above. A second one appears when the dropped item left
        // the copy due, although no time has passed on the manual clock.
        EXPECT_EQ(listRequests(), c.withUnreadableItem ? 2 : 1);
    }
}

TEST_F(LectureRepositoryTest, ensure_fresh_asks_the_server_only_when_the_copy_is_due)
{
    struct Case
    {
        const char *name;
        QString storedStatus;
        std::chrono::microseconds after;
        bool forcePending;
        bool asks;
    };
    // Forcing shortens the wait from 300 s to 5 s but does not remove it: after 4.9 s not even a
    // pending refresh together with a processing lecture leads to a request.
    const Case cases[] = {
        { "300 s after a refresh", QStringLiteral("completed"), 300s, false, false },
        { "301 s after a refresh", QStringLiteral("completed"), 301s, false, true },
        { "a lecture in processing forces the check after 5 s", QStringLiteral("processing"), 5s, false, true },
        { "a forced check within 5 s", QStringLiteral("processing"), 4900ms, true, false },
        { "a pending refresh forces the check after 5 s", QStringLiteral("completed"), 5s, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The status reaches the store through the refresh below, so the processing lecture that
        // forces a check is one the server itself reported.
        serveList({ record(QStringLiteral("listed"), { { "status", c.storedStatus } }) });
        repository->resetCache();
        refreshed();
        // Drops the setup's own request from the log, so the count below is that of ensureFresh.
        server->backend.clearLog();
        clock.advance(c.after);

        // The answer is true whether or not a request was made, since it tells that the copy is
        // good, not that it was fetched.
        EXPECT_TRUE(await(repository->ensureFresh(c.forcePending)));
        EXPECT_EQ(listRequests(), c.asks ? 1 : 0);
    }
}

TEST_F(LectureRepositoryTest, setting_the_wall_clock_back_never_stops_refreshes)
{
    serveList({ record(QStringLiteral("listed")) });
    refreshed();
    server->backend.clearLog();

    // Measured by the wall clock, the last refresh would now lie almost a day in the future and
    // nothing would be due. The 301 s that follow still count, because age is taken from the
    // monotonic clock.
    clock.setNow(t0 - 24h);
    clock.advance(301s);

    EXPECT_TRUE(await(repository->ensureFresh()));
    EXPECT_EQ(listRequests(), 1);
}

TEST_F(LectureRepositoryTest, a_failed_refresh_reaches_the_caller_only_when_nothing_is_stored)
{
    // One failure for each of the two ensureFresh calls. This relies on a 400 not being retried: a
    // retry would use up the second failure, and the later call would succeed.
    server->library.failNext("GET", "/api/v1/tasks", 400, 2);
    EXPECT_ANY_THROW(await(repository->ensureFresh()));

    store(storedRow(QStringLiteral("kept")));
    // The same failure is now reported as false instead of thrown, as there is a stored copy to go
    // on with.
    EXPECT_FALSE(await(repository->ensureFresh()));
    EXPECT_TRUE(row(QStringLiteral("kept")));
}

TEST_F(LectureRepositoryTest, callers_during_a_refresh_join_it_with_one_request)
{
    serveList({ record(QStringLiteral("listed")) });
    latch.hold();

    const async::Future<QList<Lecture>> first = repository->refreshFromServer();
    waitForListRequest();
    const async::Future<QList<Lecture>> second = repository->refreshFromServer();
    // A QCoro task begins to run when it is called, so ensureFresh meets the refresh while its
    // reply is still held.
    QCoro::Task<bool> third = repository->ensureFresh();
    latch.release();

    EXPECT_TRUE(await(std::move(third)));
    // Equal futures mean that the second call was given the running refresh and did not start one
    // that happened to return the same list.
    EXPECT_EQ(first, second);
    EXPECT_EQ(await(settled(second)).size(), 1);
    EXPECT_EQ(listRequests(), 1);
}

TEST_F(LectureRepositoryTest, an_invalidated_refresh_writes_nothing_and_the_next_one_starts_anew)
{
    struct Case
    {
        const char *name;
        std::function<void()> invalidate;
    };
    const Case cases[] = {
        { "the repository's reset", [&] { repository->resetCache(); } },
        { "a sign-out", [&] { boundary.openBoundary(); } },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows are not cleared between the passes, so the ids carry the pass number.
        const QString late = QStringLiteral("late-%1").arg(++n);
        const QString next = QStringLiteral("next-%1").arg(n);
        const QString failed = QStringLiteral("failed-%1").arg(n);
        store(storedRow(failed, QStringLiteral("failed")));
        // The late list alone would delete the failed lecture; the next one lists it.
        serveLists({ { record(late) }, { record(next), record(failed, { { "status", "failed" } }) } });
        server->backend.clearLog();
        latch.hold();

        const async::Future<QList<Lecture>> lateRefresh = repository->refreshFromServer();
        // Makes sure that the first request has taken the late list before the invalidation;
        // otherwise the next refresh might be served it instead.
        waitForListRequest();
        c.invalidate();
        const async::Future<QList<Lecture>> nextRefresh = repository->refreshFromServer();
        // A refresh that has been invalidated is not joined by later callers, even though it is
        // still running.
        EXPECT_NE(lateRefresh, nextRefresh);
        waitForListRequest(2);
        latch.release();

        const QList<Lecture> lateListed = await(settled(lateRefresh));
        // The caller of the invalidated refresh still gets the list that was fetched, although
        // none of it is stored.
        ASSERT_EQ(lateListed.size(), 1);
        EXPECT_EQ(lateListed.front().id, late);
        await(settled(nextRefresh));
        // No "late" row means that the invalidated refresh inserted nothing, and the surviving
        // failed row means that it deleted nothing either.
        EXPECT_FALSE(row(late));
        EXPECT_TRUE(row(next));
        EXPECT_TRUE(row(failed));
    }
}

TEST_F(LectureRepositoryTest, what_other_writers_store_during_a_refresh_survives_it)
{
    const std::int64_t openedId = store(storedRow(QStringLiteral("opened"))).id;
    serveList({ record(QStringLiteral("opened"), { { "opened_at", QJsonValue::Null } }),
        record(QStringLiteral("inserted"), { { "lecture_title", "서버 제목" } }) });
    latch.hold();

    // The reply is held from here to the release, so the writes below fall after the refresh began
    // and before it stores its result.
    const async::Future<QList<Lecture>> refresh = repository->refreshFromServer();
    waitForListRequest();
    // Reads the row back before changing it, so that storing it updates the existing row under its
    // id.
    LectureEntity opened = *row(QStringLiteral("opened"));
    opened.openedAt = t0 + 42s;
    store(opened);
    LectureEntity inserted = storedRow(QStringLiteral("inserted"));
    inserted.lastPlayedAt = t0 + 9s;
    const std::int64_t insertedId = store(inserted).id;
    latch.release();
    await(settled(refresh));

    const std::vector<LectureEntity> rows = rowsOf(QStringLiteral("inserted"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().id, insertedId);
    // The row inserted meanwhile takes the server's title but keeps its own play time, so the two
    // were merged and did not become two rows.
    EXPECT_EQ(rows.front().title.value(), QStringLiteral("서버 제목"));
    EXPECT_EQ(rows.front().lastPlayedAt, t0 + 9s);
    EXPECT_EQ(row(QStringLiteral("opened"))->id, openedId);
    EXPECT_EQ(row(QStringLiteral("opened"))->openedAt, t0 + 42s);
}

TEST_F(LectureRepositoryTest, list_fields_fetched_during_a_refresh_outlive_the_older_list)
{
    LectureEntity stored = storedRow(QStringLiteral("task-1"));
    store(stored);
    serveList({ record(QStringLiteral("task-1"), { { "list_gist", "목록의 옛 요지" }, { "is_recording", false } }) });
    // The single-task route does not pass through the latch, so refreshListFields can finish while
    // the list reply is still waiting.
    server->backend.on("GET", "/api/v1/tasks/:taskId", [](const RecordedRequest &) {
        const QJsonObject task = record(QStringLiteral("task-1"),
            { { "list_gist", "새 요지" }, { "is_recording", true }, { "opened_at", iso(t0 + 3s) } });
        return Reply::json(200, QJsonDocument(task).toJson(QJsonDocument::Compact).toStdString());
    });
    latch.hold();

    const async::Future<QList<Lecture>> refresh = repository->refreshFromServer();
    waitForListRequest();
    await(repository->refreshListFields(QStringLiteral("task-1")));
    EXPECT_EQ(row(QStringLiteral("task-1"))->listGist, QStringLiteral("새 요지"));
    latch.release();
    await(settled(refresh));

    const LectureEntity after = *row(QStringLiteral("task-1"));
    // The held list carries a gist of its own and is written last, yet it loses: its request began
    // before the single fetch, so its list fields count as older.
    EXPECT_EQ(after.listGist, QStringLiteral("새 요지"));
    EXPECT_TRUE(after.isRecording);
    EXPECT_TRUE(after.listFieldsKnown);
    EXPECT_EQ(after.openedAt, t0 + 3s);

    // The next refresh began after that write, so its list is the newer one.
    refreshed();
    EXPECT_EQ(row(QStringLiteral("task-1"))->listGist, QStringLiteral("목록의 옛 요지"));
}

TEST_F(LectureRepositoryTest, a_lecture_purged_during_the_run_is_never_stored_again)
{
    const QString purged = QStringLiteral("purged-by-repository-test");
    PurgedLectures::mark(purged);
    serveList({ record(purged), record(QStringLiteral("kept")) });

    // The purged lecture is left out of the returned list as well as out of the store, although
    // the server still lists it.
    const QList<Lecture> listed = refreshed();

    EXPECT_FALSE(row(purged));
    EXPECT_TRUE(row(QStringLiteral("kept")));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.front().id, QStringLiteral("kept"));
}

TEST_F(LectureRepositoryTest, a_task_listed_twice_is_stored_once_from_its_first_record)
{
    serveList({ record(QStringLiteral("twice"), { { "lecture_title", "처음 항목" } }),
        record(QStringLiteral("twice"), { { "lecture_title", "두 번째 항목" } }) });

    // Neither record has a stored row, so taken one by one they would both be inserted. The
    // repeated id must be noticed within the batch.
    const QList<Lecture> listed = refreshed();

    ASSERT_EQ(listed.size(), 1);
    ASSERT_EQ(rowsOf(QStringLiteral("twice")).size(), 1u);
    EXPECT_EQ(row(QStringLiteral("twice"))->title.value(), QStringLiteral("처음 항목"));
}

TEST_F(LectureRepositoryTest, watchers_hear_once_on_start_and_after_each_refresh_that_wrote)
{
    serveList({ record(QStringLiteral("listed")) });
    int heard = 0;
    {
        // The watch lasts as long as this object: leaving the block destroys it and ends the
        // subscription. The counter lives outside so that it can still be read afterwards.
        QObject context;
        await(repository->watchLocalChanges(&context, [&] { ++heard; }));
        EXPECT_EQ(heard, 1);

        refreshed();
        // The notice arrives through the event loop, so the test waits for it and does not expect
        // it as soon as the refresh returns.
        ASSERT_TRUE(test::spinUntil([&] { return heard == 2; }));
    }
    store(storedRow(QStringLiteral("after the watcher left")));
    // Gives a late notice the chance to arrive; without this the unchanged count would prove
    // nothing.
    test::drainEvents();
    EXPECT_EQ(heard, 2);
}

/// Counts the local purges it is asked for.
class RecordingPurge final : public LectureLocalPurge
{
public:
    // Notes the id and deletes nothing, so a row that disappears in the purge tests was removed by
    // the repository.
    QCoro::Task<void> purgeLectureLocalData(QString lectureId) override
    {
        purged.append(lectureId);
        co_return;
    }
    QStringList purged;
};

std::string addTrashed(fakebackend::FakeLibraryRoutes &library, const std::string &user, const std::string &id)
{
    FakeTask task;
    task.id = id;
    task.title = "휴지통 강의";
    task.status = "completed";
    task.createdAt = "2026-01-01T00:00:00Z";
    // The deletion time is what places the task in the server's trash.
    task.deletedAt = "2026-01-02T00:00:00Z";
    return library.addTask(user, task);
}

TEST_F(
    LectureRepositoryTest, deleting_counts_a_lecture_already_gone_and_forgets_its_uploads_only_once_the_server_agreed)
{
    const struct
    {
        const char *name;
        // Zero stands for no forced failure, so the backend handles the request itself.
        int failure;
        bool removed;
    } cases[] = {
        { "accepted", 0, true },
        { "already gone", 404, true },
        { "server failure", 500, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeTask task;
        task.id = "T1";
        task.status = "completed";
        task.createdAt = "2026-01-01T00:00:00Z";
        server->library.addTask(server->user, task);
        store(storedRow(QStringLiteral("T1")));
        if (c.failure)
            server->library.failNext("DELETE", "/api/v1/tasks/:taskId", c.failure);
        test::NeighbourJournal journal;
        test::RecordingUploads uploads(journal);
        QList<int> announced;
        QObject::connect(repository.get(), &LectureRepository::trashChanged, repository.get(),
            [&announced](int version) { announced.append(version); });

        // A 404 counts as success, since the lecture is gone as wanted. After a 500 the call
        // throws, and the row, the trash announcement and the uploads must all be as before.
        if (c.removed)
            await(deleteLectureTask(*repository, uploads, QStringLiteral("T1")));
        else
            EXPECT_ANY_THROW(await(deleteLectureTask(*repository, uploads, QStringLiteral("T1"))));

        EXPECT_EQ(row(QStringLiteral("T1")).has_value(), !c.removed);
        EXPECT_EQ(announced.size(), c.removed ? 1 : 0);
        EXPECT_EQ(journal.entries, c.removed ? QStringList { "Upload.discardByServerTaskId(T1)" } : QStringList {});
        // The connected lambda refers to this pass's list. Left connected, it would write to a
        // destroyed object when the next pass deletes its lecture.
        repository->disconnect();
        LocalDatabase::instance().writeTxn(
            [](db::WriteTxn &txn) { LocalDatabase::instance().collection<LectureEntity>().clear(txn); });
    }
}

TEST_F(LectureRepositoryTest, a_purge_removes_local_data_only_for_the_account_that_asked_for_it)
{
    for (const bool switched : { false, true }) {
        SCOPED_TRACE(switched ? "account switched during the request" : "same account");
        RecordingPurge purge;
        // A repository of its own, built with the recording purge. It is also the context of the
        // connection below, which therefore ends with the pass.
        LectureRepository lectures(*server->api, ledger, purge);
        addTrashed(server->library, server->user, "T1");
        store(storedRow(QStringLiteral("T1")));
        int announced = 0;
        QObject::connect(&lectures, &LectureRepository::trashChanged, &lectures, [&announced] { ++announced; });

        // The task runs up to its request before control returns, so opening the boundary on the
        // next lines falls between the request and its reply.
        QCoro::Task<void> purging = lectures.purgeFromTrash(QStringLiteral("T1"));
        if (switched)
            boundary.openBoundary();
        await(std::move(purging));

        // The server's copy is removed and the change announced in both passes. After a switch the
        // local steps are skipped, because what is stored here may no longer belong to the account
        // that asked.
        EXPECT_FALSE(server->library.task(server->user, "T1").has_value());
        EXPECT_EQ(announced, 1);
        EXPECT_EQ(purge.purged, switched ? QStringList() : QStringList({ QStringLiteral("T1") }));
        EXPECT_EQ(row(QStringLiteral("T1")).has_value(), switched);
        LocalDatabase::instance().writeTxn(
            [](db::WriteTxn &txn) { LocalDatabase::instance().collection<LectureEntity>().clear(txn); });
    }
}

TEST_F(LectureRepositoryTest, a_purge_of_a_lecture_the_server_no_longer_has_still_clears_it_here)
{
    RecordingPurge purge;
    LectureRepository lectures(*server->api, ledger, purge);
    store(storedRow(QStringLiteral("T-gone")));
    // A 404 from the purge counts as done, as it does for deleting, so the local data is cleared
    // even though the server had nothing to remove.
    server->library.failNext("DELETE", "/api/v1/tasks/:taskId/purge", 404);

    await(lectures.purgeFromTrash(QStringLiteral("T-gone")));

    EXPECT_EQ(purge.purged, QStringList({ QStringLiteral("T-gone") }));
    EXPECT_FALSE(row(QStringLiteral("T-gone")).has_value());
}

TEST_F(LectureRepositoryTest, a_rename_stores_the_trimmed_title_and_a_null_folder_clears_the_stored_one)
{
    FakeTask task;
    task.id = "T1";
    task.title = "옛 제목";
    task.status = "completed";
    task.createdAt = "2026-01-01T00:00:00Z";
    server->library.addTask(server->user, task);
    LectureEntity stored = storedRow(QStringLiteral("T1"));
    stored.folderId = QStringLiteral("f1");
    store(stored);

    // Spaces at both ends and the trailing line break are cut before sending, so the server and
    // the stored row hold the same text.
    await(repository->rename(QStringLiteral("T1"), QStringLiteral("  새 제목 \n")));
    // An absent folder is an instruction here, "put it in no folder", and has to clear the stored
    // "f1".
    await(repository->assignFolder(QStringLiteral("T1"), std::nullopt));

    EXPECT_EQ(server->library.task(server->user, "T1")->title, "새 제목");
    EXPECT_EQ(row(QStringLiteral("T1"))->title, QStringLiteral("새 제목"));
    EXPECT_EQ(row(QStringLiteral("T1"))->folderId, std::nullopt);
}

TEST_F(LectureRepositoryTest, a_restore_announces_before_its_refresh_and_a_failed_refresh_leaves_it_pending)
{
    addTrashed(server->library, server->user, "T1");
    store(storedRow(QStringLiteral("T2")));
    // Starts at -1 so that an announcement that never came can be told from one that came before
    // the first list request, which gives 0.
    int listsWhenAnnounced = -1;
    QObject::connect(repository.get(), &LectureRepository::trashChanged, repository.get(),
        [&] { listsWhenAnnounced = listRequests(); });
    // Enough failures to outlast the request's own retries.
    server->library.failNext("GET", "/api/v1/tasks", 500, 10);

    await(repository->restoreFromTrash(QStringLiteral("T1")));

    EXPECT_EQ(listsWhenAnnounced, 0);
    EXPECT_GE(listRequests(), 1);
    // The failed refresh does not make the restore itself fail; it is remembered as still owed.
    EXPECT_TRUE(repository->refreshPending());
}

TEST_F(LectureRepositoryTest, a_finished_lecture_opened_twice_at_once_is_reported_once_and_never_again)
{
    FakeTask task;
    task.id = "T1";
    task.status = "completed";
    task.createdAt = "2026-01-01T00:00:00Z";
    server->library.addTask(server->user, task);
    store(storedRow(QStringLiteral("T1")));
    LectureOpenedService opened(*repository);
    const auto reports = [this] { return server->library.requestCount("POST", "/api/v1/tasks/:taskId/opened"); };

    QCoro::Task<void> first = opened.record(QStringLiteral("T1"));
    // Both calls are started before either is awaited, so the second finds the first still under
    // way and must not send a report of its own.
    QCoro::Task<void> second = opened.record(QStringLiteral("T1"));
    await(std::move(second));
    await(std::move(first));
    EXPECT_EQ(reports(), 1);
    EXPECT_TRUE(row(QStringLiteral("T1"))->openedAt.has_value());

    // By now the stored row has its opened stamp, which is enough to keep a later opening from
    // being reported.
    await(opened.record(QStringLiteral("T1")));
    EXPECT_EQ(reports(), 1);
}

TEST(LectureOpenedServiceTest, only_a_finished_server_lecture_never_opened_is_reported)
{
    Lecture finished;
    finished.id = QStringLiteral("T1");
    finished.status = QStringLiteral("completed");
    // Copies the finished lecture and applies one change, so each refused case differs from the
    // accepted one in a single respect.
    const auto with = [&finished](auto change) {
        Lecture lecture = finished;
        change(lecture);
        return std::optional<Lecture>(lecture);
    };
    const struct
    {
        const char *name;
        std::optional<Lecture> lecture;
        bool reported;
    } cases[] = {
        { "finished", finished, true },
        { "missing", std::nullopt, false },
        { "opened before", with([](Lecture &l) { l.openedAt = t0; }), false },
        { "sample", with([](Lecture &l) { l.id = kSampleLectureId; }), false },
        { "job card", with([](Lecture &l) { l.origin = LectureCardOrigin::local; }), false },
        { "in progress", with([](Lecture &l) { l.status = QStringLiteral("processing"); }), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(LectureOpenedService::shouldRecord(c.lecture), c.reported) << c.name;
}

} // namespace
} // namespace tavoni
