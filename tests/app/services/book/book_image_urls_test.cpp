/*
 * Follows the signed addresses of a book through their life. BookImageUrls hands out one source
 * per book, and the source asks the fake server for page ranges and chapters and reuses the
 * answers until they near their expiry. A new edition, a purge or disposal cancels the source,
 * which ends its waiting requests with an error, and callers have to fetch a new source
 * afterwards. The table test settles which changes of a book count as a new edition.
 */
#include "app/services/book/book_edition.h"
#include "app/services/book/book_image_urls.h"
#include "app/services/book/book_url_rules.h"
#include "app/services/session/purged_lectures.h"
#include "platform/time/iso8601.h"
#include "tests/app/services/book/fake_signed_urls.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using test::await;
using namespace std::chrono_literals;

class BookImageUrlsTest : public ::testing::Test
{
public:
    // Both callbacks capture this fixture and reach into `server`, which is declared before `urls`
    // and so outlives it.
    std::unique_ptr<BookImageUrls> makeUrls()
    {
        return std::make_unique<BookImageUrls>(
            [this](QString bookId, int first, int last, async::CancelToken cancel) {
                return server.pages(std::move(bookId), first, last, std::move(cancel));
            },
            [this](QString bookId, int chapterNo, async::CancelToken cancel) {
                return server.figureUrls(std::move(bookId), chapterNo, std::move(cancel));
            },
            server.clock);
    }

    // Empty when the lookup went through, also if the chapter has no such figure; just a
    // BookImageUrlError becomes text.
    QString figureFailure(BookUrlSource &source, int chapterNo)
    {
        try {
            await(source.figures().urlOf(chapterNo, QStringLiteral("f1")));
        } catch (const BookImageUrlError &e) {
            return e.message();
        }
        return {};
    }

    test::FakeSignedUrls server;
    std::unique_ptr<BookImageUrls> urls = makeUrls();
};

BookEditionKey edition(const char *status, const char *completedAt = nullptr, const char *attemptId = nullptr)
{
    // Arguments left null stay unset in the key. That differs from an empty value: the table below
    // has a case where an attempt merely appears.
    BookEditionKey key { QString::fromLatin1(status), std::nullopt, std::nullopt };
    if (completedAt)
        key.completedAt = time::parseIso(QString::fromLatin1(completedAt));
    if (attemptId)
        key.processingAttemptId = QString::fromLatin1(attemptId);
    return key;
}

TEST(BookEditionSwitched, OnlyANewProcessingOfTheBookIsANewEdition)
{
    const std::optional<BookEditionKey> none;
    // The attempt and the completion time decide first: if either is new, the old addresses may
    // point at replaced images. A change of status alone counts too, as from processing to ready,
    // but not into or out of "archived", since moving a book to the trash and back leaves its
    // images alone. An unknown side is no switch.
    const struct
    {
        const char *name;
        std::optional<BookEditionKey> previous;
        std::optional<BookEditionKey> next;
        bool switched;
    } cases[] = {
        { "first noted", none, edition("ready", "2026-03-01T00:00:00Z", "a1"), false },
        { "no longer known", edition("ready"), none, false },
        { "same", edition("ready", "2026-03-01T00:00:00Z", "a1"), edition("ready", "2026-03-01T00:00:00Z", "a1"),
            false },
        { "new attempt", edition("ready", nullptr, "a1"), edition("ready", nullptr, "a2"), true },
        { "attempt appears", edition("ready"), edition("ready", nullptr, "a1"), true },
        { "new completion", edition("ready", "2026-03-01T00:00:00Z"), edition("ready", "2026-03-02T00:00:00Z"), true },
        { "to the trash", edition("ready", nullptr, "a1"), edition("archived", nullptr, "a1"), false },
        { "out of the trash", edition("archived", nullptr, "a1"), edition("processing", nullptr, "a1"), false },
        { "trashed with a new attempt", edition("archived", nullptr, "a1"), edition("ready", nullptr, "a2"), true },
        { "other status", edition("processing", nullptr, "a1"), edition("ready", nullptr, "a1"), true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(bookEditionSwitched(c.previous, c.next), c.switched) << c.name;
}

TEST_F(BookImageUrlsTest, EachBookHasOneSourceAskingForItsOwnAddresses)
{
    const std::shared_ptr<BookUrlSource> first = urls->sourceOf(QStringLiteral("12"));
    // Callers that ask for the same book must share the source, or each would send its own request
    // for the same addresses.
    EXPECT_EQ(urls->sourceOf(QStringLiteral("12")), first);
    EXPECT_NE(urls->sourceOf(QStringLiteral("123")), first);

    EXPECT_EQ(await(first->pages().pageOf(2, 10))->pageNo, 2);
    ASSERT_EQ(server.pageCalls.size(), 1u);
    EXPECT_EQ(server.pageCalls[0].bookId, QStringLiteral("12"));
    EXPECT_EQ(await(first->figures().urlOf(3, QStringLiteral("f1"))), QStringLiteral("https://img/g/3/f1"));
    // The answer for chapter 3 is already there, so an unknown figure is simply absent. It doesn't
    // trigger a second request, as the single entry in chapterCalls shows.
    EXPECT_EQ(await(first->figures().urlOf(3, QStringLiteral("nope"))), std::nullopt);
    EXPECT_EQ(server.chapterCalls, std::vector<int> { 3 });
}

TEST_F(BookImageUrlsTest, ChapterAddressesAreReusedSharedAndBackedOffLikePages)
{
    const std::shared_ptr<BookUrlSource> source = urls->sourceOf(QStringLiteral("12"));
    // Holding the answers keeps the first request open while the second caller arrives. Both tasks
    // have started by then, and one chapter call has to serve them both.
    server.hold = true;
    QCoro::Task<std::optional<QString>> one = source->figures().urlOf(1, QStringLiteral("f1"));
    QCoro::Task<std::optional<QString>> again = source->figures().urlOf(1, QStringLiteral("f1"));
    server.releaseAll();
    await(std::move(one));
    await(std::move(again));
    server.hold = false;
    // The answer is reused for 3480 s: at 3479 s no new request goes out, and one second later
    // chapter 1 is asked for again. The margin before the expiry leaves an image time to load.
    server.clock.advance(3479s);
    await(source->figures().urlOf(1, QStringLiteral("f1")));
    EXPECT_EQ(server.chapterCalls, std::vector<int> { 1 });
    server.clock.advance(1s);
    await(source->figures().urlOf(1, QStringLiteral("f1")));
    EXPECT_EQ(server.chapterCalls, (std::vector<int> { 1, 1 }));

    server.failNext = true;
    EXPECT_EQ(figureFailure(*source, 4), QStringLiteral("그림 조각 주소를 받지 못했어요(장 4)"));
    // Within the back-off the remembered failure is reported again and the count stays at 3: two
    // calls for chapter 1 and one for chapter 4.
    server.clock.advance(14s);
    EXPECT_EQ(figureFailure(*source, 4), QStringLiteral("그림 조각 주소를 받지 못했어요(장 4)"));
    EXPECT_EQ(server.chapterCalls.size(), 3u);
    // Clearing is meant for a deliberate retry: the fourth call goes out at once, without waiting
    // for the rest of the back-off.
    source->figures().clearFailed(4);
    EXPECT_EQ(figureFailure(*source, 4), QString());
    EXPECT_EQ(server.chapterCalls.size(), 4u);
}

TEST_F(BookImageUrlsTest, ANewEditionDropsTheSourceAndCancelsItsRequests)
{
    urls->noteEdition(QStringLiteral("12"), edition("processing", nullptr, "a1"));
    const std::shared_ptr<BookUrlSource> before = urls->sourceOf(QStringLiteral("12"));
    urls->noteEdition(QStringLiteral("12"), edition("archived", nullptr, "a1"));
    EXPECT_EQ(urls->sourceOf(QStringLiteral("12")), before) << "trashing is no new edition";

    // Leaves a page request open, so that the new edition has something to cancel.
    server.hold = true;
    QCoro::Task<std::optional<BookPage>> waiting = before->pages().pageOf(1, 10);
    // The attempt is still a1; the status and the completion time are what changed.
    urls->noteEdition(QStringLiteral("12"), edition("ready", "2026-03-01T00:00:00Z", "a1"));
    ASSERT_TRUE(before->cancelToken().isCancelled());
    // The waiting caller gets an error instead of hanging on a request whose answer nobody will
    // deliver.
    EXPECT_THROW(await(std::move(waiting)), BookImageUrlError);
    EXPECT_EQ(server.cancelReasons, std::vector<QString> { QStringLiteral("책 그림 주소 묶음을 접었어요") });

    server.hold = false;
    const std::shared_ptr<BookUrlSource> after = urls->sourceOf(QStringLiteral("12"));
    EXPECT_NE(after, before);
    // The cancelled request failed page 1 in the old source. Had the new one taken over that
    // failure, its back-off would block this lookup.
    EXPECT_EQ(await(after->pages().pageOf(1, 10))->pageNo, 1) << "the new source starts without the old failure";
}

TEST_F(BookImageUrlsTest, APurgedBookLosesItsSource)
{
    const QString book = QStringLiteral("purged-for-urls");
    const std::shared_ptr<BookUrlSource> before = urls->sourceOf(book);
    const std::shared_ptr<BookUrlSource> other = urls->sourceOf(QStringLiteral("kept"));
    // The mark alone has to reach the source; nothing else is called on `urls`. The second book
    // shows that the purge is matched by id.
    PurgedLectures::mark(book);
    EXPECT_TRUE(before->cancelToken().isCancelled());
    EXPECT_FALSE(other->cancelToken().isCancelled());
    // `before` is still held here, so its memory can't be reused and a different pointer really
    // means a new source.
    EXPECT_NE(urls->sourceOf(book), before);
}

TEST_F(BookImageUrlsTest, DisposingCancelsEverySourceOnceAndStopsFollowingPurges)
{
    const std::shared_ptr<BookUrlSource> a = urls->sourceOf(QStringLiteral("a"));
    const std::shared_ptr<BookUrlSource> b = urls->sourceOf(QStringLiteral("b"));
    server.hold = true;
    QCoro::Task<std::optional<BookPage>> waiting = a->pages().pageOf(1, 10);
    urls->dispose();
    // A second call must change nothing. One cancel reason is recorded in the end, because a had a
    // request waiting and b had none.
    urls->dispose();
    ASSERT_TRUE(a->cancelToken().isCancelled());
    EXPECT_EQ(a->cancelToken().reason(), QStringLiteral("책 그림 주소 묶음을 접었어요"));
    EXPECT_TRUE(b->cancelToken().isCancelled());
    EXPECT_THROW(await(std::move(waiting)), BookImageUrlError);
    EXPECT_EQ(server.cancelReasons.size(), 1u);

    urls->noteEdition(QStringLiteral("a"), edition("ready"));
    // After disposal a source is still handed out, but it is cancelled from the start, so callers
    // need no special case for null.
    EXPECT_TRUE(urls->sourceOf(QStringLiteral("a"))->cancelToken().isCancelled())
        << "nothing is asked for a user who left";
    // With the object gone, a purge must no longer notify it; a subscription left behind would
    // call into freed memory.
    urls.reset();
    PurgedLectures::mark(QStringLiteral("purged-after-dispose"));
}

} // namespace
} // namespace tavoni
