/*
 * Drives a BookRepository through ApiBookRemote into fake backend routes, so each load covers the
 * endpoint layer as well as the local cache. The fixture opens the local database first, then
 * installs the account boundary and registers the demo book. The tests load data once, change what
 * the routes answer or count, and load again to see whether the cache or the server was used.
 */
#include "app/core/account_boundary.h"
#include "app/services/book/book_repository.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/fakebackend/fake_book_routes.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using test::await;

const QString kBook = QStringLiteral("b-demo");

// The book cache over the app's endpoint layer and the fake backend's demo book, signed in as the demo account.
class BookRepositoryBackendTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        setAccountBoundary(&boundary);
        books.addBook(kBook.toStdString(), fakebackend::demoBook());
    }

    void TearDown() override
    {
        // The global boundary points at a fixture member, so it is cleared before that member is
        // destroyed.
        setAccountBoundary(nullptr);
        LocalDatabaseTest::TearDown();
    }

    // Declared first because `books` and `repository` are both built from its members.
    test::SignedInLibrary server;
    fakebackend::FakeBookRoutes books { server.backend, server.service };
    BookRepository repository { std::make_shared<ApiBookRemote>(*server.api) };
    ManualAccountBoundary boundary;
};

TEST_F(BookRepositoryBackendTest, DemoBookLoadsCachesAndRetriesItsFailedChapter)
{
    const BookManifest manifest = await(repository.loadManifest(kBook, std::nullopt));
    ASSERT_EQ(manifest.chapters.size(), 2);
    ASSERT_TRUE(manifest.pages);
    EXPECT_EQ(manifest.pages->pageCount, 12);
    EXPECT_EQ(manifest.pages->unreadableIn(1, 12), QList<int> { 7 });

    const std::optional<BookChapter> first = await(repository.loadChapter(kBook, 1));
    ASSERT_TRUE(first && first->blocks);
    QList<std::optional<int>> sections;
    for (const BookChapterBlock &block : *first->blocks)
        sections.append(block.section);
    EXPECT_EQ(sections, (QList<std::optional<int>> { std::nullopt, 0, 0, 1, std::nullopt, 0 }));
    ASSERT_EQ(first->figures.size(), 2);
    EXPECT_TRUE(first->figures[0].crop);
    EXPECT_FALSE(first->figures[1].crop);

    EXPECT_EQ(await(repository.retryChapter(kBook, 2)), QStringLiteral("retry_queued"));
    EXPECT_EQ(repository.readManifest(kBook)->chapter(2)->status, QStringLiteral("retry_queued"));
    // Forgets the first list request. The next load passes no stamp, which alone never refetches a
    // cached list, so the one request counted comes from the queued chapter.
    books.clearCounts();
    await(repository.loadManifest(kBook, std::nullopt));
    EXPECT_EQ(books.requestCount("GET", "/api/v1/books/:bookId/chapters"), 1) << "a retrying chapter refetches";
}

TEST_F(BookRepositoryBackendTest, OverviewGoneOnTheServerAndFailuresKeepTheCache)
{
    const std::optional<BookOverview> overview = await(repository.loadOverview(kBook, std::nullopt));
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->keyPointParts().size(), 1) << "the blank part is no key point";

    books.failNext("GET", "/api/v1/books/:bookId/overview", 404);
    // A stamp is needed here: without one the cached overview is served with no request, and the
    // 404 is never met.
    const auto later = time::Instant::fromSeconds(1'900'000'000);
    EXPECT_EQ(await(repository.loadOverview(kBook, later)), overview);
    EXPECT_EQ(repository.readOverview(kBook), overview);

    await(repository.loadManifest(kBook, std::nullopt));
    books.failNext("GET", "/api/v1/books/:bookId/chapters", 409);
    // Forced, since the cached list would otherwise be served without reaching the 409.
    const BookManifest served = await(repository.loadManifest(kBook, std::nullopt, true));
    EXPECT_TRUE(served.fromDevice);
    EXPECT_EQ(served.chapters.size(), 2);
}

} // namespace
} // namespace tavoni
