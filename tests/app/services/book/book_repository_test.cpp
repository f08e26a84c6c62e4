/*
 * Checks when BookRepository asks its remote, what it stores and what it serves when a request
 * fails. The freshness tests call the decision functions directly with stamps; the repository
 * tests seed the cache, set answers on a FakeBookRemote and compare the returned value, the stored
 * value and the call counts. Tests about overlapping requests hold the remote's calls, drain the
 * event loop so the calls reach the hold, and then release them one by one.
 */
#include "app/core/account_boundary.h"
#include "app/data/book_chapter_summary_entity.h"
#include "app/data/book_manifest_entity.h"
#include "app/data/book_overview_entity.h"
#include "app/services/book/book_freshness.h"
#include "app/services/book/book_repository.h"
#include "app/services/session/purged_lectures.h"
#include "platform/http/request_failure.h"
#include "platform/time/iso8601.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/book/fake_book_remote.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using test::await;
using namespace std::chrono_literals;

const QString kBook = QStringLiteral("book-1");

// Dereferences the parse result unchecked, so the text must be a valid ISO 8601 time.
time::Instant at(const char *iso)
{
    return *time::parseIso(QString::fromLatin1(iso));
}

// Builds a one-page chapter whose page equals its number. The retry flag follows the status:
// "failed" gives true, while "done" or "retrying" gives false. It carries no notes until a body is
// added or read from the cache.
BookChapter chapterOf(int number, const char *status, std::optional<time::Instant> updatedAt = std::nullopt)
{
    BookChapter chapter;
    chapter.chapterNo = number;
    chapter.title = QStringLiteral("장 %1").arg(number);
    chapter.firstPage = number;
    chapter.lastPage = number;
    chapter.status = QString::fromLatin1(status);
    chapter.canRetry = chapter.status == QLatin1String("failed");
    chapter.updatedAt = updatedAt;
    return chapter;
}

// The version is the same for every manifest built here, so two of them differ by chapters and
// stamp, not by version.
BookManifest manifestOf(QList<BookChapter> chapters, std::optional<time::Instant> listStamp = std::nullopt)
{
    BookManifest manifest;
    manifest.version = QStringLiteral("v1");
    manifest.chapters = std::move(chapters);
    manifest.listStamp = listStamp;
    return manifest;
}

// One text block and no figures; the stamp is what later decides whether these notes are stale.
BookChapterBody bodyOf(const char *md, std::optional<time::Instant> updatedAt = std::nullopt)
{
    return { { BookChapterBlock::text(QString::fromUtf8(md)) }, {}, updatedAt };
}

// The last field is the chapter stamp the overview was fetched for. It takes part in the
// comparisons below, so an equal lead with another stamp does not match.
BookOverview overviewOf(const char *lead, std::optional<time::Instant> chaptersStamp = std::nullopt)
{
    return { QString::fromUtf8(lead), { { 1, QStringLiteral("1장"), QStringLiteral("핵심") } }, {}, std::nullopt,
        chaptersStamp };
}

// Wrapped as an exception pointer so the fake can keep it and rethrow it on several calls.
std::exception_ptr serverFailure(int status)
{
    return std::make_exception_ptr(http::RequestFailure(
        http::RequestFailure::Kind::BadResponse, QStringLiteral("status"), http::Response { status }));
}

// A guard that lets the write through, for tests that seed or change the cache directly instead of
// through a load.
const BookRepository::Guard always = [] { return true; };

// The fixture opens the database and signs in as "user-a" before a test body runs. TearDown
// removes the boundary first, because the global setter was given the address of a member of this
// object.
class BookRepositoryTest : public test::LocalDatabaseTest
{
public:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        boundary.setAccountId(QStringLiteral("user-a"));
        setAccountBoundary(&boundary);
    }

    void TearDown() override
    {
        setAccountBoundary(nullptr);
        LocalDatabaseTest::TearDown();
    }

    // Seeds through the repository's own write, so the cached form is the one its reads expect.
    // Calling it again replaces the list, and chapters missing from the new one lose their notes.
    void givenCached(const BookManifest &manifest) { repository.writeManifest(kBook, manifest, always); }

    // Declared before `repository`, which is built from it. Both share the object, so a test can
    // change answers, failures and holds after the repository exists.
    std::shared_ptr<test::FakeBookRemote> remote = std::make_shared<test::FakeBookRemote>();
    BookRepository repository { remote };
    ManualAccountBoundary boundary;
};

// The first table covers the chapter list and the second the overview. In both, a missing cache
// fetches, a missing server stamp keeps the cache, and a cache without a stamp is stale as soon as
// the server has one.
TEST(BookFreshnessTest, ChapterListIsFetchedByTheStampsAndRetries)
{
    const auto t0 = at("2026-03-01T09:00:00Z");
    const auto t1 = t0 + 1s;
    struct Case
    {
        const char *name;
        bool retrying;
        bool cache;
        std::optional<time::Instant> list;
        std::optional<time::Instant> cached;
        bool fetch;
    };
    // A retrying chapter wins over equal stamps. Otherwise the list stamp must be strictly later:
    // 09:00:01 against a cached 09:00:00 fetches, while the reverse order and equal times do not.
    for (const Case &c :
        { Case { "no cache", false, false, t0, t0, true }, Case { "a chapter retrying", true, true, t0, t0, true },
            Case { "equal stamps", false, true, t0, t0, false },
            Case { "list one second newer", false, true, t1, t0, true },
            Case { "list older", false, true, t0, t1, false },
            Case { "no list stamp", false, true, std::nullopt, t0, false },
            Case { "cache without stamp", false, true, t0, std::nullopt, true } }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shouldRefetchBookChapters(c.retrying, c.cache, c.list, c.cached), c.fetch);
    }
    // Reuses the struct with `list` as the chapter stamp. `retrying` is left false and not passed
    // on, as the overview decision does not take it.
    for (const Case &c : { Case { "no cache", false, false, std::nullopt, std::nullopt, true },
             Case { "equal", false, true, t0, t0, false }, Case { "newer", false, true, t1, t0, true },
             Case { "no chapter stamp", false, true, std::nullopt, t0, false },
             Case { "cache without stamp", false, true, t0, std::nullopt, true } }) {
        SCOPED_TRACE(std::string("overview: ") + c.name);
        EXPECT_EQ(shouldRefetchBookOverview(c.list, c.cache, c.cached), c.fetch);
    }
}

// The status is decided before the stamps: a failed chapter is not fetched even though it has no
// notes, while a done one without notes is.
TEST(BookFreshnessTest, OnlyADoneChapterWithStaleOrMissingNotesIsFetched)
{
    const auto t0 = at("2026-03-01T09:00:00Z");
    struct Case
    {
        const char *name;
        const char *status;
        std::optional<time::Instant> updated;
        std::optional<BookChapterBody> body;
        bool fetch;
    };
    // With notes stamped 09:00:00, a chapter updated at 09:00:01 fetches and one updated at
    // 09:00:00 does not. Notes without a stamp count as stale against a stamped chapter, but a
    // chapter without a stamp gives no reason to replace stamped notes.
    for (const Case &c : { Case { "failed", "failed", t0, std::nullopt, false },
             Case { "done without notes", "done", t0, std::nullopt, true },
             Case { "notes without stamp", "done", t0, bodyOf("a"), true },
             Case { "chapter without stamp", "done", std::nullopt, bodyOf("a", t0), false },
             Case { "chapter newer", "done", t0 + 1s, bodyOf("a", t0), true },
             Case { "same stamp", "done", t0, bodyOf("a", t0), false } }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shouldRefetchChapterBody(chapterOf(1, c.status, c.updated).withBody(c.body)), c.fetch);
    }
}

TEST_F(BookRepositoryTest, ManifestIsServedFromAFreshCacheAndFetchedOnlyWhenDue)
{
    const auto t0 = at("2026-03-01T09:00:00Z");
    // The cache holds one chapter and the remote two, so the size of the result tells which of
    // them answered.
    givenCached(manifestOf({ chapterOf(1, "done") }, t0));
    remote->manifest = manifestOf({ chapterOf(1, "done"), chapterOf(2, "done") });

    EXPECT_EQ(await(repository.loadManifest(kBook, t0)).chapters.size(), 1);
    EXPECT_EQ(remote->chapterListCalls, 0) << "a fresh cache sends nothing";

    const BookManifest newer = await(repository.loadManifest(kBook, t0 + 1s));
    EXPECT_EQ(remote->chapterListCalls, 1);
    EXPECT_EQ(newer.chapters.size(), 2);
    // The remote's manifest carries no list stamp, so the stored one can only come from the
    // argument of the load. Without it the next load for the same stamp would fetch again.
    EXPECT_EQ(repository.readManifest(kBook)->listStamp, t0 + 1s) << "stored with the stamp it was fetched for";

    // The stamps are equal by now, so `force` is the sole reason for this second request.
    await(repository.loadManifest(kBook, t0 + 1s, true));
    EXPECT_EQ(remote->chapterListCalls, 2) << "force fetches a fresh cache";
}

// Both loads pass no list stamp, which would normally leave a cached list alone; the chapter in
// "retrying" makes each of them fetch.
TEST_F(BookRepositoryTest, RetryingChapterFetchesTheListEveryTime)
{
    BookManifest retrying = manifestOf({ chapterOf(1, "done"), chapterOf(2, "retrying") });
    retrying.pages = BookPageTable::unknown(3);
    retrying.pages->labelSource = QStringLiteral("pdf");
    // One entry per page, where a page without a printed label stays empty instead of shifting the
    // later ones. The comparison after the load covers these labels and the unreadable page too.
    retrying.pages->labels = { QStringLiteral("i"), std::nullopt, QStringLiteral("1") };
    retrying.pages->unreadable = { 2 };
    givenCached(retrying);
    remote->manifest = retrying;
    remote->holdOthers = true;
    auto load = repository.loadManifest(kBook, std::nullopt);
    // Lets the load run until its call is in the fake's queue; `releaseOldest` takes the front
    // entry and needs one to be there.
    test::drainEvents();
    remote->releaseOldest();
    EXPECT_EQ(await(std::move(load)).pages, retrying.pages);
    remote->holdOthers = false;
    await(repository.loadManifest(kBook, std::nullopt));
    EXPECT_EQ(remote->chapterListCalls, 2);
}

TEST_F(BookRepositoryTest, FailedFetchServesTheCacheFromDeviceOrFailsWithoutOne)
{
    // Nothing is cached yet, so the failure has nothing to hide behind and reaches the caller with
    // its own type.
    remote->chaptersFailure = serverFailure(500);
    EXPECT_THROW(await(repository.loadManifest(kBook, std::nullopt)), http::RequestFailure);

    givenCached(manifestOf({ chapterOf(1, "done") }));
    // Forced, because the cached list would otherwise be served without a request and the failure
    // would go untested. `fromDevice` tells the caller that the list came from the cache after a
    // failed fetch.
    const BookManifest served = await(repository.loadManifest(kBook, std::nullopt, true));
    EXPECT_TRUE(served.fromDevice);
    EXPECT_EQ(served.chapters.size(), 1);
}

TEST_F(BookRepositoryTest, ListThatDropsAChapterLosesItsNotesInTheSameWrite)
{
    givenCached(manifestOf({ chapterOf(6, "done"), chapterOf(7, "done") }));
    repository.writeChapterBody(kBook, 6, bodyOf("여섯"), always);
    repository.writeChapterBody(kBook, 7, bodyOf("일곱"), always);
    ASSERT_TRUE(repository.readChapterBody(kBook, 7));

    // The new list names chapter 6 alone, so writing it must remove the notes of 7 and leave those
    // of 6.
    repository.writeManifest(kBook, manifestOf({ chapterOf(6, "done") }), always);

    EXPECT_FALSE(repository.readChapterBody(kBook, 7));
    EXPECT_TRUE(repository.readChapterBody(kBook, 6));
}

TEST_F(BookRepositoryTest, NotesOfAChapterTheManifestDoesNotListAreNotStored)
{
    givenCached(manifestOf({ chapterOf(1, "done") }));
    repository.writeChapterBody(kBook, 2, bodyOf("둘"), always);
    EXPECT_FALSE(repository.readChapterBody(kBook, 2));
    // An empty read could also come from the manifest not listing the chapter, so the rows are
    // counted to show that nothing was written.
    EXPECT_EQ(count<BookChapterSummaryEntity>(), 0);
}

TEST_F(BookRepositoryTest, ChapterNotesAreFetchedWhenDueAndTheCacheCoversAFailure)
{
    const auto t0 = at("2026-03-01T09:00:00Z");
    // Chapter 1 is due because it is done and has no notes; chapter 2 is not, because of its
    // status.
    givenCached(manifestOf({ chapterOf(1, "done", t0), chapterOf(2, "failed", t0) }));
    remote->bodies[1] = bodyOf("새 노트", t0);

    const std::optional<BookChapter> failed = await(repository.loadChapter(kBook, 2));
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->blocks);
    EXPECT_EQ(remote->chapterCalls, 0) << "a failed chapter has no notes to fetch";

    const std::optional<BookChapter> done = await(repository.loadChapter(kBook, 1));
    ASSERT_TRUE(done && done->blocks);
    EXPECT_EQ(done->blocks->first().md, QStringLiteral("새 노트"));
    EXPECT_EQ(repository.readChapterBody(kBook, 1), bodyOf("새 노트", t0));

    await(repository.loadChapter(kBook, 1));
    EXPECT_EQ(remote->chapterCalls, 1) << "fresh notes are not fetched again";

    remote->chapterFailure = serverFailure(503);
    // Moves the chapter's stamp one second past that of the stored notes, which makes them stale
    // and forces a request into the 503. The chapter is still listed, so its notes survive this
    // write and can serve as the fallback.
    givenCached(manifestOf({ chapterOf(1, "done", t0 + 1s) }));
    const std::optional<BookChapter> fallback = await(repository.loadChapter(kBook, 1));
    EXPECT_EQ(remote->chapterCalls, 2);
    ASSERT_TRUE(fallback && fallback->blocks) << "the cached notes cover the failure";
    EXPECT_EQ(fallback->blocks->first().md, QStringLiteral("새 노트"));

    EXPECT_FALSE(await(repository.loadChapter(kBook, 9))) << "a chapter the manifest does not list";
}

// Five loads compete for three slots. Holding every chapter call in the remote keeps the slots
// occupied, so `started` shows exactly when a waiting load gets its turn.
TEST_F(BookRepositoryTest, FourthAndFifthChapterFetchWaitInOrder)
{
    QList<BookChapter> chapters;
    for (int n = 1; n <= 5; ++n) {
        chapters.append(chapterOf(n, "done"));
        remote->bodies[n] = bodyOf("노트");
    }
    givenCached(manifestOf(chapters));
    remote->holdChapters = true;

    // Keeps the tasks, and with them the running loads, until the test ends.
    std::vector<QCoro::Task<std::optional<BookChapter>>> loads;
    int ended = 0;
    for (int n = 1; n <= 5; ++n) {
        // The lambda captures nothing and takes parameters, because the closure is gone after this
        // statement while the coroutine is still suspended. `ended` is raised after the inner
        // await, so a load that throws is not counted.
        loads.push_back([](BookRepository &repository, int n, int &ended) -> QCoro::Task<std::optional<BookChapter>> {
            QCoro::Task<std::optional<BookChapter>> loading = repository.loadChapter(kBook, n);
            auto chapter = co_await std::move(loading);
            ++ended;
            co_return chapter;
        }(repository, n, ended));
    }
    test::drainEvents();
    EXPECT_EQ(remote->started, (std::vector<int> { 1, 2, 3 })) << "at most three at once";

    // The fake looks at the failure after the hold, so setting it now fails chapter 1, which is
    // already waiting. It is cleared again before chapter 2 is released.
    remote->chapterFailure = serverFailure(500);
    remote->releaseOldest();
    test::drainEvents();
    EXPECT_EQ(remote->started, (std::vector<int> { 1, 2, 3, 4 })) << "a failure hands its slot to the oldest waiter";
    remote->chapterFailure = nullptr;
    remote->releaseOldest();
    test::drainEvents();
    EXPECT_EQ(remote->started, (std::vector<int> { 1, 2, 3, 4, 5 }));
    while (!remote->held.empty()) {
        remote->releaseOldest();
        test::drainEvents();
    }
    // Chapter 1 had no cached notes and threw, leaving four of five loads that end normally.
    EXPECT_TRUE(test::spinUntil([&] { return ended == 4; })) << "the first load failed without notes to fall back on";
    // The fake notes a call as finished before it fails it, so chapter 1 appears here as well.
    EXPECT_EQ(remote->finished, (std::vector<int> { 1, 2, 3, 4, 5 }));
}

// A retry that the server accepts changes the cached chapter at once, without a new list request;
// a refused one must change nothing.
TEST_F(BookRepositoryTest, RetryAnsweredWithoutStatusQueuesTheChapterAndDropsItsNotes)
{
    givenCached(manifestOf({ chapterOf(1, "done"), chapterOf(2, "failed") }));
    // Notes stored under a failed chapter, so that their removal by the retry can be seen.
    repository.writeChapterBody(kBook, 2, bodyOf("옛 노트"), always);
    remote->retryStatus = QStringLiteral("retry_queued");

    EXPECT_EQ(await(repository.retryChapter(kBook, 2)), QStringLiteral("retry_queued"));

    const BookChapter *retried = repository.readManifest(kBook)->chapter(2);
    ASSERT_TRUE(retried);
    EXPECT_EQ(retried->status, QStringLiteral("retry_queued"));
    EXPECT_FALSE(retried->canRetry);
    EXPECT_FALSE(repository.readChapterBody(kBook, 2));
    EXPECT_EQ(repository.readManifest(kBook)->chapter(1)->status, QStringLiteral("done"));

    remote->retryFailure = serverFailure(409);
    // Gives chapter 1 notes that the refused retry would remove if the cache were changed before
    // the answer arrived.
    repository.writeChapterBody(kBook, 1, bodyOf("그대로"), always);
    EXPECT_THROW(await(repository.retryChapter(kBook, 1)), http::RequestFailure);
    EXPECT_TRUE(repository.readChapterBody(kBook, 1)) << "a failed retry leaves the cache";
}

TEST_F(BookRepositoryTest, OverviewMissingOnTheServerKeepsTheCache)
{
    const auto t0 = at("2026-03-01T09:00:00Z");
    repository.writeOverview(kBook, overviewOf("머리", t0), always);
    remote->overviewAnswer = std::nullopt;

    // One second past the cached stamp, so the request is made. The empty answer keeps both the
    // text and the old stamp t0, and the cache therefore stays due for the next load.
    const std::optional<BookOverview> served = await(repository.loadOverview(kBook, t0 + 1s));
    EXPECT_EQ(remote->overviewCalls, 1);
    EXPECT_EQ(served, overviewOf("머리", t0));
    EXPECT_EQ(repository.readOverview(kBook), overviewOf("머리", t0));

    remote->overviewAnswer = overviewOf("새 머리");
    // The answer has no stamp of its own; the one asked for is put on the returned value and on
    // the stored one.
    EXPECT_EQ(await(repository.loadOverview(kBook, t0 + 2s)), overviewOf("새 머리", t0 + 2s));
    EXPECT_EQ(repository.readOverview(kBook), overviewOf("새 머리", t0 + 2s));
    await(repository.loadOverview(kBook, t0 + 2s));
    EXPECT_EQ(remote->overviewCalls, 2) << "fresh for the same chapter stamp";
}

// Both loads pass their guard only if the account and the lecture are still valid when the answer
// arrives. The caller gets the value either way; the cache does not.
TEST_F(BookRepositoryTest, PurgedLectureOrStaleAccountWritesNothingYetGetsTheFetchedValue)
{
    struct Case
    {
        const char *name;
        // Runs while both requests are held, between sending and answering.
        std::function<void(BookRepositoryTest &, const QString &)> meanwhile;
    };
    const Case cases[] = {
        { "signed out", [](BookRepositoryTest &t, const QString &) { t.boundary.openBoundary(); } },
        { "another account", [](BookRepositoryTest &t, const QString &) { t.boundary.setAccountId("user-b"); } },
        { "purged", [](BookRepositoryTest &, const QString &id) { PurgedLectures::mark(id); } },
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rounds end signed out or as "user-b", so each one signs in again.
        boundary.setAccountId(QStringLiteral("user-a"));
        // A new id for every round keeps the cache and purge mark of one case from affecting the
        // next.
        const QString id = QStringLiteral("guarded-%1").arg(++round);
        remote->manifest = manifestOf({ chapterOf(1, "done") });
        remote->overviewAnswer = overviewOf("머리");
        remote->holdOthers = true;

        auto load = repository.loadManifest(id, std::nullopt);
        auto overview = repository.loadOverview(id, std::nullopt);
        // Both calls must be in the queue before the two releases below, which free the list first
        // and then the overview.
        test::drainEvents();
        c.meanwhile(*this, id);
        remote->releaseOldest();
        remote->releaseOldest();
        EXPECT_EQ(await(std::move(load)).chapters.size(), 1);
        EXPECT_TRUE(await(std::move(overview)));
        EXPECT_FALSE(repository.readManifest(id));
        EXPECT_FALSE(repository.readOverview(id));
    }
    // Counted over all three rounds, since a read that finds nothing does not prove that no row
    // was written.
    EXPECT_EQ(count<BookManifestEntity>(), 0);
    EXPECT_EQ(count<BookOverviewEntity>(), 0);
}

TEST_F(BookRepositoryTest, PurgeDeletesEveryRowOfTheLectureOnly)
{
    givenCached(manifestOf({ chapterOf(1, "done") }));
    repository.writeChapterBody(kBook, 1, bodyOf("노트"), always);
    repository.writeOverview(kBook, overviewOf("머리"), always);
    // A second book, which shows that the purge goes by id and does not empty the tables.
    repository.writeManifest(QStringLiteral("other"), manifestOf({}), always);

    repository.purge(kBook);

    EXPECT_FALSE(repository.readManifest(kBook));
    EXPECT_FALSE(repository.readChapterBody(kBook, 1));
    EXPECT_FALSE(repository.readOverview(kBook));
    EXPECT_TRUE(repository.readManifest(QStringLiteral("other")));
}

// Uses no fixture, so nothing opens a database. Every call has to come back quietly instead of
// failing.
TEST(BookRepositoryClosedTest, WithoutADatabaseReadsFindNothingAndWritesDoNothing)
{
    LocalDatabase::replaceForTests();
    // No load is started here, so no remote is needed.
    BookRepository repository(nullptr);
    repository.writeManifest(kBook, manifestOf({ chapterOf(1, "done") }), always);
    repository.purge(kBook);
    EXPECT_FALSE(repository.readManifest(kBook));
    EXPECT_FALSE(repository.readChapterBody(kBook, 1));
    EXPECT_FALSE(repository.readOverview(kBook));
}

} // namespace
} // namespace tavoni
