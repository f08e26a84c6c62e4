/*
 * Checks when a lecture's result is fetched, stored, served from the cache or refetched, mostly by
 * counting the requests that reach a fake result route. A test stores a lecture row with the
 * list's notes stamp, often a result row with its own stamp, sets the next answer and then loads
 * through ResultDataService. Comparing the two stamps decides whether the cached row is stale.
 * Holding the route lets a test sign out, clear the cache or start a second load while a request
 * is in flight. The clock and the account boundary are process-wide, so the fixture installs them
 * before each test and removes them afterwards.
 */
#include "app/core/account_boundary.h"
#include "app/core/format_error.h"
#include "app/core/list_parse_ledger.h"
#include "app/data/lecture_entity.h"
#include "app/data/lecture_result_entity.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/result_data_service.h"
#include "app/services/library/sample_lecture_service.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/manual_clock.h"
#include "tests/support/reply_latch.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <map>
#include <mutex>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::RecordedRequest;
using fakebackend::Reply;
using test::await;

const QString lectureId = QStringLiteral("0b7c2f9e-1d3a-4c5b-8e6f-7a8b9c0d1e2f");
const time::Instant t0 = time::Instant::fromSeconds(1700000000);
const time::Instant older = t0;
const time::Instant newer = t0 + 3600s;

// Times follow from the id: segment 1 runs from 10 to 19.
QJsonObject segment(int id)
{
    return { { "id", id }, { "start", id * 10.0 }, { "end", id * 10.0 + 9 }, { "text", "세포" } };
}

QJsonObject major(const QString &title)
{
    return { { "title", title }, { "start", 0 },
        { "subsections", QJsonArray { QJsonObject { { "id", 1 }, { "start", 0 }, { "title", "간기" } } } } };
}

/// A result answer as the server sends it, notes stamped `stamp`; `sections` replaces the one good major.
QJsonObject answer(time::Instant stamp, const QString &summary = QStringLiteral("요약"),
    const QJsonArray &sections = { major("세포 주기") })
{
    // The suggested questions mix a padded text, an empty one, a number and a plain text on
    // purpose. Loading them must give just the two real questions, trimmed.
    return { { "schema_version", 1 }, { "transcripts", QJsonObject { { "segments", QJsonArray { segment(1) } } } },
        { "sections", QJsonObject { { "sections", sections } } },
        { "notes",
            QJsonObject { { "detailed_md", "## 세포 주기" }, { "summary_md", summary },
                { "boxes_json", QJsonArray { QJsonObject { { "start", 0 }, { "box_md", "핵심" } } } },
                { "suggested_questions", QJsonArray { "  간기란?  ", "", 3, "분열기란?" } } } },
        { "notes_updated_at", time::formatIso(stamp) } };
}

// Installs nothing: a call completes at once and is counted, and installed() turns true after the
// first.
class CountingInstaller final : public SampleLectureInstaller
{
public:
    QCoro::Task<void> ensureInstalled() override
    {
        ++runs;
        co_return;
    }
    bool installed() const override { return runs > 0; }
    int runs = 0;
};

// The result cache over the real local database and the repository's writes, against a result route on the fake
// backend that answers what the test sets, counts its requests and can be held or failed.
class ResultCacheTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        time::setClock(&clock);
        setAccountBoundary(&boundary);
        // The request is counted before it waits at the gate, so a test can see that it arrived
        // while its reply is held. The lock is taken after the gate; held across the wait, it
        // would block serve and failNext until release. The answer is also picked after the gate,
        // so what is set during a hold still applies.
        library.backend.on("GET", "/api/v1/tasks/:taskId/result", [this](const RecordedRequest &) {
            ++requests;
            gate.pass();
            std::lock_guard lock(m_replyMutex);
            if (failures > 0) {
                --failures;
                return Reply::json(404, R"({"detail":"not ready"})");
            }
            return Reply::json(200, served);
        });
        serve(answer(newer));
        // The result service is constructed from the repository, so the link back can be made only
        // once both exist. Refetches started by a list refresh go through it.
        repository.results().setResultFetcher([this]() -> LectureResultFetcher * { return &results; });
    }

    void TearDown() override
    {
        // Released first, so that a test which stopped early while holding the gate does not leave
        // a handler waiting. The global pointers are then cleared because they refer to members of
        // this fixture.
        gate.release();
        setAccountBoundary(nullptr);
        time::setClock(nullptr);
        LocalDatabaseTest::TearDown();
    }

    void serve(const QJsonObject &body)
    {
        // The route handler reads the answer and the failure count under the same mutex, so a
        // change made during a request is seen whole.
        std::lock_guard lock(m_replyMutex);
        served = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    }
    void failNext(int count)
    {
        std::lock_guard lock(m_replyMutex);
        // Sets the count, it does not add to it. Each failed reply uses one up, and unused
        // failures stay in force for later requests.
        failures = count;
    }

    /// The lecture's row as the list stored it, its notes stamped `listStamp`.
    void storeLecture(std::optional<time::Instant> listStamp, const QString &status = QStringLiteral("completed"))
    {
        // Starts from the row already stored, if there is one, so fields not set below keep their
        // values across repeated calls.
        LectureEntity row = LocalDatabase::instance()
                                .collection<LectureEntity>()
                                .query()
                                .where(LectureQueries::serverIdEqualTo(lectureId))
                                .findFirst()
                                .value_or(LectureEntity {});
        row.serverId = lectureId;
        row.title = QStringLiteral("세포 주기");
        row.createdAt = t0;
        row.status = status;
        row.notesUpdatedAt = listStamp;
        row.resultDownloaded = true;
        stored(row);
    }
    /// A cached result row written from `body`.
    void storeResult(const QJsonObject &body)
    {
        // The ticket is taken right at the save, so nothing can have made it stale. A failed
        // assertion leaves only this helper; the test itself runs on.
        ASSERT_TRUE(repository.results().saveLectureResult(
            LectureResult::fromAnswer(body), lectureId, repository.results().captureResultTicket(lectureId)));
    }
    std::optional<LectureResultEntity> cached() const { return repository.results().getLectureResult(lectureId); }

    void waitForRequests(int count)
    {
        // Compares with at least, so an extra request does not hang the wait; the exact number is
        // checked by the test afterwards.
        ASSERT_TRUE(test::spinUntil([&] { return requests.load() >= count; }));
    }

    // One hour past the newer stamp. Declaration order counts from here on: the repository is
    // built from the library and the ledger, and the result service from the repository, so they
    // are also destroyed in the reverse order.
    time::ManualClock clock { t0 + 7200s };
    ManualAccountBoundary boundary;
    test::SignedInLibrary library;
    ListParseLedger ledger;
    LectureRepository repository { *library.api, ledger };
    CountingInstaller installer;
    ResultDataService results { repository, *library.api, ledger, installer };
    test::ReplyLatch gate;
    std::atomic<int> requests { 0 };
    std::mutex m_replyMutex;
    std::string served;
    int failures = 0;
};

// QCoro tasks start running when they are called, so both are already under way when this body
// first awaits. Awaiting them in turn does not run them one after the other.
template<typename T> QCoro::Task<std::pair<T, T>> both(QCoro::Task<T> first, QCoro::Task<T> second)
{
    T a = co_await std::move(first);
    T b = co_await std::move(second);
    co_return std::pair<T, T> { std::move(a), std::move(b) };
}

TEST_F(ResultCacheTest, TwoLoadsAtOnceShareOneRequest)
{
    // The list stamp equals the stamp of the served answer, so the row counts as current once it
    // is stored.
    storeLecture(newer);

    const auto [notes, summary] = await(both(results.loadNotes(lectureId), results.loadNotes(lectureId)));

    EXPECT_EQ(requests.load(), 1);
    ASSERT_TRUE(notes && summary);
    EXPECT_EQ(notes->summaryMarkdown, "요약");
    EXPECT_EQ(*notes, *summary);
    EXPECT_EQ(notes->notesUpdatedAt, newer);
    EXPECT_EQ(await(results.loadSuggestedQuestions(lectureId)), (QStringList { "간기란?", "분열기란?" }))
        << "read from the memory copy the loads left: texts only, trimmed, empty ones dropped";

    EXPECT_EQ(requests.load(), 1) << "a stored complete row is not fetched again";
}

TEST_F(ResultCacheTest, AFetchOfASignedOutAccountIsNotJoined)
{
    storeLecture(newer);
    // Holding the reply keeps the first fetch in flight while the account changes. Otherwise it
    // could finish early and there would be nothing to join.
    gate.hold();
    QCoro::Task<void> first = results.ensureResultCached(lectureId);
    waitForRequests(1);

    // From here the first fetch belongs to the previous account. The second call has to send its
    // own request, and the first answer has to be dropped when it arrives.
    boundary.openBoundary();
    QCoro::Task<void> second = results.ensureResultCached(lectureId);
    waitForRequests(2);
    gate.release();
    await(std::move(first));
    await(std::move(second));

    EXPECT_EQ(requests.load(), 2) << "the new account starts its own fetch";
    EXPECT_EQ(repository.results().resultRevision(lectureId), 1) << "only the new account's answer is stored";
}

TEST_F(ResultCacheTest, ARowWithOlderNotesIsRefetchedAndStillServedWhenThatFails)
{
    // The row is stamped t0 and the list one hour later, which makes the row stale. The differing
    // summaries show which copy was served.
    storeResult(answer(older, QStringLiteral("예전 요약")));
    storeLecture(newer);

    failNext(1);
    EXPECT_EQ(await(results.loadNotes(lectureId))->summaryMarkdown, "예전 요약");
    EXPECT_EQ(requests.load(), 1);

    // The failed try is not held against the next load, which asks again and this time replaces
    // the row.
    EXPECT_EQ(await(results.loadNotes(lectureId))->summaryMarkdown, "요약");
    EXPECT_EQ(cached()->notesUpdatedAt, newer);
    EXPECT_EQ(requests.load(), 2);
}

TEST_F(ResultCacheTest, ClearingTheCacheDuringAFetchStoresNothing)
{
    storeLecture(newer);
    gate.hold();
    QCoro::Task<void> fetch = results.ensureResultCached(lectureId);
    waitForRequests(1);

    // The cache is cleared after the request went out and before its reply. The late answer must
    // not bring the row back, and a revision of 0 shows that no write was counted.
    results.clearCache(lectureId);
    gate.release();
    await(std::move(fetch));

    EXPECT_FALSE(cached());
    EXPECT_EQ(repository.results().resultRevision(lectureId), 0);
}

TEST_F(ResultCacheTest, ABadSectionHealsOnceInThirtySecondsOfTheMonotonicClock)
{
    // The second section has a number as its title and cannot be read. The first stays usable, so
    // loading gives one major instead of failing as a whole.
    const QJsonArray damaged { major("세포 주기"), QJsonObject { { "title", 7 } } };
    storeResult(answer(newer, QStringLiteral("요약"), damaged));
    storeLecture(newer);
    // The server's copy carries the bad item too, so every load finds the damage again.
    serve(answer(newer, QStringLiteral("요약"), damaged));

    std::optional<QList<Major>> majors = await(results.loadMajors(lectureId));
    ASSERT_TRUE(majors);
    EXPECT_EQ(majors->size(), 1);
    EXPECT_EQ(majors->front().subsections.size(), 1);
    EXPECT_EQ(requests.load(), 1) << "the damage is healed by one refetch";

    // 29 s after the heal is still inside the window. The wall clock then jumps an hour, which
    // must not count.
    clock.advance(29s);
    // Setting the wall clock forward does not open the window.
    clock.setNow(clock.now() + 3600s);
    EXPECT_EQ(await(results.loadMajors(lectureId))->size(), 1);
    EXPECT_EQ(requests.load(), 1) << "no second heal within 30 s";

    // 29 s and 2 s make 31 s on the monotonic clock, just past the window, so the damage may be
    // refetched once more.
    clock.advance(2s);
    EXPECT_EQ(await(results.loadMajors(lectureId))->size(), 1);
    EXPECT_EQ(requests.load(), 2);
}

TEST_F(ResultCacheTest, AnUnreadableBoxListHealsAndLoadsEmptyWithoutFailing)
{
    QJsonObject numberBoxes = answer(newer);
    QJsonObject notes = numberBoxes.value("notes").toObject();
    // The list holds a number where an object is expected. The same body is served again, so the
    // refetch cannot repair it, and the load has to settle for an empty list without reporting a
    // failure.
    notes.insert("boxes_json", QJsonArray { 5 });
    numberBoxes.insert("notes", notes);
    storeResult(numberBoxes);
    storeLecture(newer);
    serve(numberBoxes);

    EXPECT_EQ(await(results.loadBoxes(lectureId)), QList<CoreBox>());
    EXPECT_EQ(requests.load(), 1);
    EXPECT_FALSE(results.boxesLoadFailed(lectureId));
}

TEST_F(ResultCacheTest, RefreshOnANewerListStampAnswersByTheRows)
{
    struct Case
    {
        const char *name;
        std::optional<time::Instant> rowStamp;
        std::optional<time::Instant> listStamp;
        QString status;
        ListStampRefetchOutcome expected;
        int requestsMade;
    };
    // Only a completed lecture whose row has a stamp older than the list's is fetched. A row
    // without a stamp has nothing to compare and is left alone, even though the list has one.
    const Case cases[] = {
        { "newer list stamp", older, newer, "completed", ListStampRefetchOutcome::fetched, 1 },
        { "same stamp", newer, newer, "completed", ListStampRefetchOutcome::notNeeded, 0 },
        { "not completed", older, newer, "processing", ListStampRefetchOutcome::notNeeded, 0 },
        { "row without stamp", std::nullopt, newer, "completed", ListStampRefetchOutcome::notNeeded, 0 },
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Removes the previous case's result, so each case starts from the row it writes itself.
        results.clearCache(lectureId);
        QJsonObject body = answer(older);
        body.insert("notes_updated_at", each.rowStamp ? QJsonValue(time::formatIso(*each.rowStamp)) : QJsonValue());
        storeResult(body);
        storeLecture(each.listStamp, each.status);
        // Drops the requests counted in earlier cases.
        requests = 0;
        EXPECT_EQ(await(results.refreshIfListStampNewer(lectureId)), each.expected);
        EXPECT_EQ(requests.load(), each.requestsMade);
    }

    // A fetch that stays registered through every pass leaves the answer open.
    storeResult(answer(older));
    storeLecture(newer);
    gate.hold();
    requests = 0;
    QCoro::Task<void> running = results.ensureResultCached(lectureId);
    // Started while the first fetch is held, so it finds that fetch running and joins it; the
    // request count stays at 1.
    QCoro::Task<ListStampRefetchOutcome> refresh = results.refreshIfListStampNewer(lectureId);
    waitForRequests(1);
    gate.release();
    await(std::move(running));
    const ListStampRefetchOutcome joined = await(std::move(refresh));
    EXPECT_EQ(joined, ListStampRefetchOutcome::notNeeded) << "the joined fetch already stored the newer notes";
    EXPECT_EQ(requests.load(), 1);
}

TEST_F(ResultCacheTest, AnAnswerWithAStaleTicketWritesNothing)
{
    storeLecture(newer);
    // Taken before both writes below, so an answer that carries it is out of date by the time it
    // is saved.
    const RefreshTicket ticket = repository.results().captureResultTicket(lectureId);
    storeResult(answer(older, QStringLiteral("처음")));
    // A note edit after the ticket was taken.
    repository.results().updateCachedNotes(
        RefreshGuard::captureAccount(), std::nullopt, std::nullopt, newer, lectureId, QStringLiteral("고친 요약"));

    EXPECT_FALSE(repository.results().saveLectureResult(
        LectureResult::fromAnswer(answer(older, QStringLiteral("늦은 답"))), lectureId, ticket));
    EXPECT_EQ(cached()->summaryMd, "고친 요약");
    EXPECT_EQ(cached()->detailedMd, "## 세포 주기") << "parts not edited stay";

    // Taken after the edit, so only the account change can make this ticket stale.
    const RefreshTicket beforeSignOut = repository.results().captureResultTicket(lectureId);
    boundary.openBoundary();
    EXPECT_FALSE(
        repository.results().saveLectureResult(LectureResult::fromAnswer(answer(newer)), lectureId, beforeSignOut));
    // Two writes counted: the first stored result and the note edit. The two refused saves add
    // nothing.
    EXPECT_EQ(repository.results().resultRevision(lectureId), 2);
}

TEST_F(ResultCacheTest, TheRowIsWrittenFromTheAnswer)
{
    // Built by hand because storeLecture sets resultDownloaded itself, and the check below could
    // then not show that saving the result sets it.
    LectureEntity lecture;
    lecture.status = QStringLiteral("completed");
    lecture.serverId = lectureId;
    lecture.title = QStringLiteral("세포 주기");
    lecture.createdAt = t0;
    stored(lecture);
    // Transcripts, sections and the schema version are absent and must fall back to "{}", "{}" and
    // 1. The unreadable section time is dropped without rejecting the rest of the answer.
    const QJsonObject body {
        { "notes",
            QJsonObject { { "boxes_json", "[{\"start\":0}]" }, { "suggested_questions", QJsonArray { "질문" } } } },
        { "sections_updated_at", "not a time" }
    };
    storeResult(body);

    const LectureResultEntity row = *cached();
    EXPECT_EQ(row.scriptSegmentsJson, "{}");
    EXPECT_EQ(row.sectionsTreeJson, "{}");
    EXPECT_EQ(row.schemaVersion, 1);
    EXPECT_EQ(row.boxesJson, R"([{"start":0}])") << "a text is stored unchanged";
    EXPECT_EQ(row.suggestedQuestionsJson, R"(["질문"])") << "a list is stored as its JSON text";
    EXPECT_FALSE(row.detailedMd);
    EXPECT_FALSE(row.sectionsUpdatedAt);
    EXPECT_EQ(row.cachedAt, clock.now());
    EXPECT_TRUE(repository.getByServerId(lectureId)->resultDownloaded);

    // Absent parts are tolerated, but notes given as a text where an object belongs make the whole
    // answer invalid.
    EXPECT_THROW(LectureResult::fromAnswer(QJsonObject { { "notes", "글" } }), FormatError);
}

// Turns the refresh future into a task that the test's await helper can take, and discards the
// list.
QCoro::Task<void> listed(async::Future<QList<Lecture>> refresh)
{
    co_await refresh;
}

TEST_F(ResultCacheTest, ANewerListStampIsRefetchedOncePerStampAndGivenUpAfterThreeFailures)
{
    storeResult(answer(older));
    storeLecture(older);
    // Makes the task list show the given stamp and refreshes from it. The refetch this sets off
    // may outlast the refresh, so the helper waits until none is running; otherwise the counts
    // below could be read too early.
    const auto listShows = [&](time::Instant stamp) {
        const QJsonObject task { { "id", lectureId }, { "lecture_title", "세포 주기" },
            { "created_at", time::formatIso(t0) }, { "status", "completed" }, { "progress", 1 },
            { "progress_epoch", 0 }, { "notes_updated_at", time::formatIso(stamp) } };
        library.backend.on("GET", "/api/v1/tasks",
            Reply::json(200,
                QJsonDocument(QJsonObject { { "tasks", QJsonArray { task } } })
                    .toJson(QJsonDocument::Compact)
                    .toStdString()));
        await(listed(repository.refreshFromServer()));
        EXPECT_TRUE(test::spinUntil([&] { return !repository.results().isRefetchingResults(); }));
    };
    // The server keeps sending the older notes, so only the memo stops a refetch on every refresh.
    serve(answer(older));

    listShows(newer);
    EXPECT_EQ(requests.load(), 1);
    listShows(newer);
    EXPECT_EQ(requests.load(), 1) << "fetched once for this stamp";

    const time::Instant newest = newer + 60s;
    // More failures than the rest of the test can use up, so every later fetch fails.
    failNext(100);
    // The first three passes fail and bring the count from 1 to 4; the fourth sends nothing. A
    // fetch that was answered, as above, is not repeated even once for its stamp.
    for (int attempt = 1; attempt <= 4; ++attempt)
        listShows(newest);
    EXPECT_EQ(requests.load(), 4) << "three failed tries for one stamp, then it is left alone";

    listShows(newest + 60s);
    EXPECT_EQ(requests.load(), 5) << "a new stamp starts the count again";

    // With the request just made, two of these complete the three tries for this stamp, giving 6
    // and 7. The third sends nothing.
    listShows(newest + 60s);
    listShows(newest + 60s);
    listShows(newest + 60s);
    EXPECT_EQ(requests.load(), 7);
    // Forgets the tries, so the stamp that was given up on is fetched again.
    repository.resetCache();
    listShows(newest + 60s);
    EXPECT_EQ(requests.load(), 8) << "the memo goes with the cache";
}

} // namespace
} // namespace tavoni
