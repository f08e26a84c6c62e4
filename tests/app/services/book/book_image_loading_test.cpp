/*
 * Runs the load of a book image end to end: look on disk, ask for a signed address on a miss,
 * download, store, decode. A real HTTP server inside the process answers the downloads, so the
 * tests can count requests and delay or fail them. The guard and the purge marks can stop a load
 * before it asks for anything or after its bytes arrived, and either way nothing may stay on disk.
 * Prefetching goes through the same store but only fills the disk.
 */
#include "app/services/book/book_image_loading.h"
#include "app/services/book/book_page_cache.h"
#include "app/services/session/purged_lectures.h"
#include "platform/log/log.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace tavoni {
namespace {

using fakebackend::Reply;
using test::await;
using namespace std::chrono_literals;

// Twice as high as wide, so the 40 used below gives a 40 by 80 image; tests recognise it by its
// width of 40.
std::string pngBytes(int width)
{
    QImage image(width, width * 2, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Loading through a cache in a temporary folder from the in-process fake, whose "/img/<page>" answers a PNG as
// signed storage would; the signed addresses come from a source the test hands.
class BookImageLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.on("GET", "/img/:page", [](const fakebackend::RecordedRequest &) {
            Reply reply;
            reply.body = pngBytes(40);
            reply.contentType = "image/png";
            return reply;
        });
        backend.on("GET", "/huge", [](const fakebackend::RecordedRequest &) {
            Reply reply;
            // 40 MiB labelled as a PNG: the headers look right, and the length alone has to end
            // the download.
            reply.body = std::string(40 * 1024 * 1024, 'x');
            reply.contentType = "image/png";
            return reply;
        });
        backend.on("GET", "/slow", [](const fakebackend::RecordedRequest &) {
            Reply reply;
            reply.body = pngBytes(40);
            reply.contentType = "image/png";
            // Long enough for a timer of 50 ms to fire while the download is still waiting.
            reply.delay = 300ms;
            return reply;
        });
        backend.start();
        // The sink captures this fixture, so TearDown must take it out again before the fixture is
        // destroyed; a later log line would otherwise write into a dead list.
        log::setSink([this](const QString &line) { logLines << line; });
    }

    void TearDown() override { log::setSink({}); }

    QString address(const char *path) const
    {
        return QString::fromStdString(backend.baseUrl()) + QString::fromLatin1(path);
    }

    /// Requests whose path begins with `prefix`.
    QStringList requestsTo(const char *prefix) const
    {
        QStringList paths;
        // rfind from position 0 can match at the very start only, which makes it a "starts with"
        // test that doesn't search the rest of the path.
        for (const auto &request : backend.requests())
            if (request.path.rfind(prefix, 0) == 0)
                paths << QString::fromStdString(request.path);
        return paths;
    }

    // Builds a load for the small image of page 3, so its key is "<book>/3/s". An empty `url`
    // plays the part of a server that has no address for the page.
    BookImageLoad pageLoad(const QString &bookId, QString url)
    {
        BookImageLoad load;
        load.key = BookPageCache::key(bookId, 3, QStringLiteral("s"));
        load.bookId = bookId;
        load.kind = QStringLiteral("s");
        load.missingAddressMessage = QStringLiteral("쪽 그림 주소가 없어요: ") + load.key;
        // The captures of a coroutine lambda live in the lambda object and not in the coroutine,
        // so the load that holds it must outlive the task it returns. The counter goes up before
        // the empty check, so a refused request counts as well.
        load.addressOf = [this, url]() -> QCoro::Task<std::optional<QString>> {
            ++addressCalls;
            if (url.isEmpty())
                co_return std::nullopt;
            co_return url;
        };
        // Width 0 keeps the size of the PNG, so what was served can be compared directly.
        load.decode = [](const QByteArray &bytes) { return decodeBookImage(bytes, 0); };
        return load;
    }

    /// The load's failure text; empty when it loaded.
    QString failureOf(
        BookImageLoad load, BookAccountGuard guard = [] { return true; })
    {
        // A BookImageError is turned into text; any other exception passes through and fails the
        // test, so a wrong error type can't be mistaken for an expected failure.
        try {
            await(loadBookImageThroughDisk(std::move(load), store, std::move(guard)));
        } catch (const BookImageError &e) {
            return e.message();
        }
        return {};
    }

    // The order of these members matters: the cache needs the folder and the store needs the
    // cache. They are destroyed in reverse, so the folder is removed last.
    QTemporaryDir root;
    BookPageCache cache { root.path() };
    fakebackend::FakeBackend backend;
    // The fake is reached over http, so plain http addresses load here.
    DiskBookImageStore store { cache, QUrl(QStringLiteral("http://127.0.0.1")) };
    // Counts how often a load asked for a signed address, apart from the requests the server saw.
    // A disk hit must raise neither.
    int addressCalls = 0;
    QStringList logLines;
};

TEST_F(BookImageLoadingTest, ADiskHitNeedsNoAddressAndAMissDownloadsOnce)
{
    const BookImageLoad load = pageLoad(QStringLiteral("b-tier"), address("/img/3"));
    EXPECT_EQ(await(loadBookImageThroughDisk(load, store, [] { return true; })).width(), 40);
    EXPECT_EQ(addressCalls, 1);
    EXPECT_EQ(requestsTo("/img/").size(), 1);

    // The same load again: both counters stay at 1, so the image came from the disk.
    EXPECT_EQ(await(loadBookImageThroughDisk(load, store, [] { return true; })).width(), 40);
    EXPECT_EQ(addressCalls, 1);
    EXPECT_EQ(requestsTo("/img/").size(), 1);
}

TEST_F(BookImageLoadingTest, ACorruptFileIsReplacedInTheSameLoad)
{
    const BookImageLoad load = pageLoad(QStringLiteral("b-corrupt"), address("/img/3"));
    // Plants bytes under the load's own key that exist but can't be decoded. The disk hit must
    // then be treated as a miss, or the page would stay broken for as long as the file is kept.
    cache.managerFor(QStringLiteral("s")).put(load.key, "not a png");

    EXPECT_EQ(failureOf(load), QString());
    EXPECT_EQ(requestsTo("/img/").size(), 1);
    // Reads the file back, because a load that succeeded from the download alone could have left
    // the bad bytes in place.
    EXPECT_FALSE(decodeBookImage(*cache.managerFor(QStringLiteral("s")).read(load.key), 0).isNull());
}

// The purge marks are set through a static call and outlast a load, so the cases use different
// book ids to stay independent.
TEST_F(BookImageLoadingTest, APurgeOrAccountChangeStopsTheLoadAndKeepsNothing)
{
    // Before the load: nothing is asked.
    PurgedLectures::mark(QStringLiteral("b-purged"));
    EXPECT_EQ(failureOf(pageLoad(QStringLiteral("b-purged"), address("/img/3"))),
        QStringLiteral("영구 삭제한 책의 그림이에요: b-purged/3/s"));
    // A guard that says no, for example after a change of account, ends the load with the same
    // text as a purge.
    EXPECT_EQ(failureOf(pageLoad(QStringLiteral("b-other"), address("/img/3")), [] { return false; }),
        QStringLiteral("영구 삭제한 책의 그림이에요: b-other/3/s"));
    EXPECT_EQ(addressCalls, 0);
    EXPECT_EQ(requestsTo("/img/").size(), 0);

    // During the download: what arrived is removed.
    int asked = 0;
    // The guard agrees the first time and refuses from then on. The load therefore has to ask it
    // again after the download; a single check at the start would let the bytes of b-switch stay
    // in the cache.
    EXPECT_EQ(failureOf(pageLoad(QStringLiteral("b-switch"), address("/img/3")), [&] { return ++asked == 1; }),
        QStringLiteral("받는 사이 책이 지워졌어요: b-switch/3/s"));
    EXPECT_FALSE(cache.managerFor(QStringLiteral("s")).read(QStringLiteral("b-switch/3/s")).has_value());

    // Fires at 50 ms while /slow holds its answer for 300 ms, since await keeps the event loop
    // running. The one request counted below proves that the purge came during the download and
    // not before it.
    QTimer::singleShot(50ms, [] { PurgedLectures::mark(QStringLiteral("b-during")); });
    EXPECT_EQ(failureOf(pageLoad(QStringLiteral("b-during"), address("/slow"))),
        QStringLiteral("받는 사이 책이 지워졌어요: b-during/3/s"));
    EXPECT_EQ(requestsTo("/slow").size(), 1);
    EXPECT_FALSE(cache.managerFor(QStringLiteral("s")).read(QStringLiteral("b-during/3/s")).has_value());
}

TEST_F(BookImageLoadingTest, AMissingAddressFailsWithItsMessage)
{
    // The address source returns nullopt, and the load fails with the message its caller prepared
    // rather than a general download error.
    EXPECT_EQ(
        failureOf(pageLoad(QStringLiteral("b-none"), QString())), QStringLiteral("쪽 그림 주소가 없어요: b-none/3/s"));
}

TEST_F(BookImageLoadingTest, AnAnswerPastTheCapLeavesNothing)
{
    EXPECT_EQ(failureOf(pageLoad(QStringLiteral("b-huge"), address("/huge"))),
        QStringLiteral("그림을 받지 못했어요: b-huge/3/s"));
    // The part received before the cap must not remain as an entry, or the next load would take it
    // for a disk hit.
    EXPECT_TRUE(cache.managerFor(QStringLiteral("s")).keys().isEmpty());
}

TEST_F(BookImageLoadingTest, OnlyAllowedAddressesAreAskedAndNoLogLineHoldsOne)
{
    backend.on("GET", "/gone", Reply::json(404, R"({"error":"NOT_FOUND"})"));
    // The address carries a signature in its query, which gives access to the image for as long as
    // it is valid; the failure must be reported without it.
    EXPECT_NE(failureOf(pageLoad(QStringLiteral("b-log"), address("/gone?signature=SECRET-SIGNATURE"))), QString());
    EXPECT_NE(failureOf(pageLoad(QStringLiteral("b-file"), QStringLiteral("file:///etc/passwd"))), QString());

    const QUrl https(QStringLiteral("https://cdn.example/p.png?sig=1"));
    const QUrl http(QStringLiteral("http://cdn.example/p.png"));
    // The second argument is the address of the API. An https image is accepted; plain http passes
    // only when the API itself is reached over http, as with the local fake, and a file address is
    // refused even then.
    EXPECT_TRUE(DiskBookImageStore::allowsAddress(https, QUrl(QStringLiteral("https://api.example"))));
    EXPECT_FALSE(DiskBookImageStore::allowsAddress(http, QUrl(QStringLiteral("https://api.example"))));
    EXPECT_TRUE(DiskBookImageStore::allowsAddress(http, QUrl(QStringLiteral("http://127.0.0.1:8787"))));
    EXPECT_FALSE(DiskBookImageStore::allowsAddress(
        QUrl(QStringLiteral("file:///etc/passwd")), QUrl(QStringLiteral("http://127.0.0.1:8787"))));

    // Without a single log line the loop below would pass without having checked anything.
    EXPECT_FALSE(logLines.isEmpty());
    for (const QString &line : logLines)
        EXPECT_FALSE(line.contains(QStringLiteral("SECRET")) || line.contains(QStringLiteral("/gone"))
            || line.contains(QStringLiteral("passwd")))
            << line.toStdString();
}

TEST_F(BookImageLoadingTest, PrefetchFetchesTheNextPagesThatAreNotOnDisk)
{
    // Answers whatever range it is asked for, with addresses valid for an hour, so the requests to
    // /img/ show which pages the prefetch chose. Chapters get an empty answer, as prefetching
    // pages doesn't need figures.
    const auto sourceFor = [&](const QString &bookId) {
        return std::make_shared<BookUrlSource>(
            bookId,
            [this](int first, int last, async::CancelToken) -> QCoro::Task<QList<BookPage>> {
                QList<BookPage> pages;
                for (int page = first; page <= last; ++page)
                    pages.append({ page, address("/img/") + QString::number(page), std::nullopt,
                        time::clock().now() + std::chrono::hours(1) });
                co_return pages;
            },
            [](int, async::CancelToken) -> QCoro::Task<BookFigureUrls> { co_return BookFigureUrls(); }, time::clock());
    };
    const auto allowed = [] { return true; };
    // From page 1 the next three are 2, 3 and 4; 3 is on disk, so 2 and 4 are fetched. From page 9
    // of 10 the range is cut to page 10, and from page 10 nothing is left.
    const struct
    {
        const char *name;
        int current;
        int pageCount;
        QList<int> cachedBefore;
        QStringList fetched;
    } cases[] = {
        { "page 9 of 10", 9, 10, {}, { QStringLiteral("/img/10") } },
        { "the last page", 10, 10, {}, {} },
        { "the next three, one on disk", 1, 10, { 3 }, { QStringLiteral("/img/2"), QStringLiteral("/img/4") } },
    };
    for (const auto &c : cases) {
        // Each case has its own book, so pages stored by an earlier one don't count as cached
        // here.
        const QString bookId = QStringLiteral("b-pre-%1").arg(c.current);
        // The bytes are no real image: prefetching asks whether the page is there and doesn't
        // decode it.
        for (const int page : c.cachedBefore)
            cache.managerFor(QStringLiteral("s")).put(BookPageCache::key(bookId, page, QStringLiteral("s")), "png");
        backend.clearLog();
        await(prefetchBookPagesToDisk(c.current, bookId, c.pageCount, sourceFor(bookId), store, allowed));
        EXPECT_EQ(requestsTo("/img/"), c.fetched) << c.name;
    }
}

} // namespace
} // namespace tavoni
