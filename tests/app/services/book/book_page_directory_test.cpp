/*
 * Checks how page addresses are asked for in windows of 40 pages and how long an answer or a
 * failure is remembered. A lookup finds the window of its page and uses the stored answer if it is
 * fresh, joins a request that is under way, or starts one. The fake server records the ranges it
 * was asked for, and its manual clock moves the directory to the exact second where behaviour
 * changes.
 */
#include "app/services/book/book_page_directory.h"
#include "app/services/book/book_url_rules.h"
#include "tests/app/services/book/fake_signed_urls.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using test::await;
using namespace std::chrono_literals;

class BookPageDirectoryTest : public ::testing::Test
{
public:
    std::optional<BookPage> pageOf(int page, int pageCount) { return await(directory.pageOf(page, pageCount)); }

    // Reduces the recorded calls to their page ranges, in the order they were made.
    std::vector<std::pair<int, int>> asked() const
    {
        std::vector<std::pair<int, int>> ranges;
        for (const auto &call : server.pageCalls)
            ranges.emplace_back(call.first, call.last);
        return ranges;
    }

    QString failureOf(int page, int pageCount)
    {
        try {
            pageOf(page, pageCount);
        } catch (const BookImageUrlError &e) {
            return e.message();
        }
        return {};
    }

    // Must stand before the directory, whose callback and clock both refer to it.
    test::FakeSignedUrls server;
    // The book id stays empty, since a directory serves a single book and these tests look at the
    // ranges alone.
    BookPageDirectory directory { [this](int first, int last, async::CancelToken cancel) {
                                     return server.pages({}, first, last, cancel);
                                 },
        async::CancelToken(), server.clock };
};

TEST_F(BookPageDirectoryTest, PagesAreAskedForInWindowsOfFortyEndingAtTheLastPage)
{
    // Pages 1, 17 and 40 fall into the window 1 to 40; 41 and 45 fall into the next, which is cut
    // from 80 to 45 because the book ends there. Five lookups therefore cost two requests.
    EXPECT_EQ(pageOf(1, 45)->smallUrl, QStringLiteral("https://img/s/1"));
    EXPECT_EQ(pageOf(17, 45)->largeUrl, QStringLiteral("https://img/l/17"));
    EXPECT_EQ(pageOf(40, 45)->pageNo, 40);
    EXPECT_EQ(pageOf(41, 45)->pageNo, 41);
    EXPECT_EQ(pageOf(45, 45)->pageNo, 45);
    EXPECT_EQ(asked(), (std::vector<std::pair<int, int>> { { 1, 40 }, { 41, 45 } }));

    EXPECT_EQ(BookPageDirectory::windowRange(41, 100), std::make_pair(41, 80));
    EXPECT_EQ(BookPageDirectory::windowRange(80, 100), std::make_pair(41, 80));
    // Page 81 opens a new window, and as the last page it is also its end.
    EXPECT_EQ(BookPageDirectory::windowRange(81, 81), std::make_pair(81, 81));
}

TEST_F(BookPageDirectoryTest, APageOutsideTheBookIsAbsentWithoutARequest)
{
    // Below the first page, negative, one past the end, and a book without pages.
    const struct
    {
        int page;
        int pageCount;
    } cases[] = { { 0, 10 }, { -3, 10 }, { 11, 10 }, { 1, 0 } };
    for (const auto &c : cases) {
        EXPECT_EQ(pageOf(c.page, c.pageCount), std::nullopt) << c.page << " of " << c.pageCount;
        // The task must be finished at once, without waiting for anything, as there is no window
        // to load.
        EXPECT_TRUE(directory.ensureWindow(c.page, c.pageCount).isFinished());
    }
    EXPECT_TRUE(server.pageCalls.empty());
}

TEST_F(BookPageDirectoryTest, PagesOfOneWindowAskedTogetherShareOneRequest)
{
    server.hold = true;
    QCoro::Task<std::optional<BookPage>> third = directory.pageOf(3, 100);
    QCoro::Task<std::optional<BookPage>> seventeenth = directory.pageOf(17, 100);
    // Checked before the answer is released: at this point both lookups are waiting, so the second
    // has joined the first. Checked later, it could as well have found a stored answer.
    ASSERT_EQ(server.pageCalls.size(), 1u);
    server.releaseAll();
    EXPECT_EQ(await(std::move(third))->pageNo, 3);
    EXPECT_EQ(await(std::move(seventeenth))->pageNo, 17);
    EXPECT_EQ(server.pageCalls.size(), 1u);
}

TEST_F(BookPageDirectoryTest, AWindowIsAskedAgainOnlyOnceCloseToItsExpiry)
{
    // An address with 121 s left is still used, one with 120 s left is replaced, so an image
    // handed an address has about two minutes to start loading.
    const struct
    {
        std::chrono::seconds left;
        size_t requests;
    } cases[] = { { 200s, 1 }, { 121s, 1 }, { 120s, 2 }, { 100s, 2 } };
    for (const auto &c : cases) {
        // A new server and directory hide those of the fixture, so no window from an earlier case
        // is already loaded.
        test::FakeSignedUrls server;
        BookPageDirectory directory { [&](int first, int last, async::CancelToken cancel) {
                                         return server.pages({}, first, last, cancel);
                                     },
            async::CancelToken(), server.clock };
        await(directory.pageOf(5, 100));
        server.clock.advance(server.lifetime - c.left);
        await(directory.pageOf(6, 100));
        EXPECT_EQ(server.pageCalls.size(), c.requests) << c.left.count() << " s left";
    }
}

// Answers that live two minutes or less used to be stale on arrival, so every image of the window asked again.
TEST_F(BookPageDirectoryTest, AShortLivedAnswerIsStillReusedForAWhile)
{
    // Two minutes come off a long life: 3600 s gives 3480 s. That would leave nothing of 60 s, so
    // such an answer is reused for 30 s, and one that has already expired on arrival still for 5
    // s.
    const struct
    {
        std::chrono::seconds lifetime;
        std::chrono::seconds reused;
    } cases[] = { { 60s, 30s }, { 0s, 5s }, { -5s, 5s }, { 3600s, 3480s } };
    for (const auto &c : cases) {
        test::FakeSignedUrls server;
        server.lifetime = c.lifetime;
        BookPageDirectory directory { [&](int first, int last, async::CancelToken cancel) {
                                         return server.pages({}, first, last, cancel);
                                     },
            async::CancelToken(), server.clock };
        // Five pages of one window without any time passing; together they may cost a single
        // request.
        for (int page = 1; page <= 5; ++page)
            await(directory.pageOf(page, 100));
        // Stops one second short of the limit and then steps onto it, which pins the limit itself
        // as the first moment of a new request.
        server.clock.advance(c.reused - 1s);
        await(directory.pageOf(6, 100));
        EXPECT_EQ(server.pageCalls.size(), 1u) << "expires in " << c.lifetime.count() << " s";
        server.clock.advance(1s);
        await(directory.pageOf(7, 100));
        EXPECT_EQ(server.pageCalls.size(), 2u) << "expires in " << c.lifetime.count() << " s";
    }
}

TEST_F(BookPageDirectoryTest, AnAnswerWithoutPagesIsRememberedLikeOneThatLivesFiveMinutes)
{
    // An answer without pages carries no expiry to go by. Five minutes less the margin of two
    // gives 180 s: at 179 s page 4 is still absent without a request, at 180 s the window is asked
    // for again.
    server.emptyPages = true;
    EXPECT_EQ(pageOf(3, 100), std::nullopt);
    server.clock.advance(179s);
    EXPECT_EQ(pageOf(4, 100), std::nullopt);
    EXPECT_EQ(server.pageCalls.size(), 1u);
    server.clock.advance(1s);
    server.emptyPages = false;
    EXPECT_EQ(pageOf(4, 100)->pageNo, 4);
    EXPECT_EQ(server.pageCalls.size(), 2u);
}

TEST_F(BookPageDirectoryTest, AFailedWindowIsNotAskedAgainForFifteenSecondsUnlessCleared)
{
    server.failNext = true;
    // Page 50 belongs to the window from 41 to 80, and the message names the window by its first
    // page.
    EXPECT_EQ(failureOf(50, 100), QStringLiteral("쪽 그림 주소를 받지 못했어요(창 41)"));
    server.clock.advance(14s);
    // Page 60 shares the failed window, so it gets the same failure without a request of its own.
    EXPECT_EQ(failureOf(60, 100), QStringLiteral("쪽 그림 주소를 받지 못했어요(창 41)"));
    EXPECT_EQ(server.pageCalls.size(), 1u);
    EXPECT_EQ(pageOf(3, 100)->pageNo, 3) << "other windows are not held back";

    // Any page of the window will do: 45 clears the failure met by page 50. With the lookup of
    // page 3 in between, the next request is the third.
    directory.clearFailed(45);
    EXPECT_EQ(pageOf(60, 100)->pageNo, 60);
    EXPECT_EQ(server.pageCalls.size(), 3u);

    // An hour makes the stored window stale, so the next lookup has to ask and meets the new
    // failure, which is the fourth request.
    server.clock.advance(3600s);
    server.failNext = true;
    EXPECT_FALSE(failureOf(60, 100).isEmpty());
    // At exactly 15 s the back-off is over, and the fifth request goes out without clearFailed.
    server.clock.advance(15s);
    EXPECT_EQ(pageOf(60, 100)->pageNo, 60) << "asked again after the back-off, and the success clears the failure";
    EXPECT_EQ(server.pageCalls.size(), 5u);
}

} // namespace
} // namespace tavoni
