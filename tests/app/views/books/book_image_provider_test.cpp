/*
 * Checks how a book image address is read and how the provider answers it from memory, from disk
 * or over the network. The fixture puts a real cache and store in a temporary folder and has
 * figure addresses point at an in-process server, whose request count tells whether an image was
 * really fetched. SetUp() builds the container that the provider looks up when asked; served()
 * then plays the part of the image engine.
 */
#include "app/providers/book/book_image_urls_provider.h"
#include "app/services/book/book_image_store.h"
#include "app/services/book/book_page_cache.h"
#include "app/views/books/images/book_image_provider.h"
#include "platform/state/container.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"

#include <QBuffer>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

TEST(BookImageIdTest, ReadsPagesAndFiguresAndBucketsTheWidth)
{
    // The last two parts of an address are the wanted width and a retry number, and neither enters
    // the cache key. Widths go up to fixed steps: 160 stays, 161 becomes 240, 1216 becomes 1820,
    // and 5000 or NaN gets 2730. A figure's key also leaves out its chapter number. An encoded
    // slash stays encoded, so a%2Fb remains one part. Page 0, an unknown size letter, an empty
    // book and a chapter that is no number are refused.
    const struct
    {
        const char *id;
        const char *cacheKey; // null: refused
        int decodeWidth;
    } cases[] = {
        { "page/12/3/s/160/0", "12/3/s", 160 },
        { "page/12/3/l/161/2", "12/3/l", 240 },
        { "page/12/3/s/1216/0", "12/3/s", 1820 },
        { "page/12/3/s/5000/0", "12/3/s", 2730 },
        { "page/12/3/s/NaN/0", "12/3/s", 2730 },
        { "page/a%2Fb/1/s/160/0", "a%2Fb/1/s", 160 },
        { "figure/12/1/a1/f7/540/0", "fig/12/a1/f7", 540 },
        { "page/12/0/s/160/0", nullptr, 0 },
        { "page/12/3/g/160/0", nullptr, 0 },
        { "page//3/s/160/0", nullptr, 0 },
        { "figure/12/x/a1/f7/160/0", nullptr, 0 },
        { "file/etc/passwd", nullptr, 0 },
    };
    for (const auto &c : cases) {
        const std::optional<BookImageId> id = BookImageId::parse(QString::fromLatin1(c.id));
        ASSERT_EQ(id.has_value(), c.cacheKey != nullptr) << c.id;
        if (!id)
            continue;
        EXPECT_EQ(id->cacheKey(), QString::fromLatin1(c.cacheKey)) << c.id;
        EXPECT_EQ(id->decodeWidth, c.decodeWidth) << c.id;
    }
}

// The provider over a run whose caches sit in a temporary folder and whose figure addresses point at the
// in-process fake.
class BookImageProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The image is three times as wide as high, so a decode at width 240 must come out 80
        // high. The delay keeps a load under way for a while, so that equal requests can overlap.
        backend.on("GET", "/crop/:id", [](const fakebackend::RecordedRequest &) {
            QImage image(300, 100, QImage::Format_RGB32);
            image.fill(Qt::blue);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            fakebackend::Reply reply;
            reply.body = bytes.toStdString();
            reply.contentType = "image/png";
            reply.delay = 100ms;
            return reply;
        });
        backend.start();
        const QString base = QString::fromStdString(backend.baseUrl());
        state::Overrides overrides;
        overrides
            .with(bookPageCacheProvider,
                [this](state::Ref &) { return state::Service<BookPageCache>::borrowing(&cache); })
            .with(bookImageStoreProvider,
                [this](state::Ref &) { return state::Service<BookImageStore>::borrowing(&store); })
            .with(bookImageUrlsProvider, [base](state::Ref &) {
                // base is captured by value because these functions run after SetUp() has
                // returned. The page list is empty, and f7 is the one figure with an address,
                // which the test of a missing figure relies on.
                return new state::Service<BookImageUrls>(std::make_unique<BookImageUrls>(
                    [](QString, int, int, async::CancelToken) -> QCoro::Task<QList<BookPage>> { co_return {}; },
                    [base](QString, int, async::CancelToken) -> QCoro::Task<BookFigureUrls> {
                        BookFigureUrls answer;
                        answer.urls.insert(QStringLiteral("f7"), base + QStringLiteral("/crop/f7"));
                        answer.expiresAt = time::clock().now() + std::chrono::hours(1);
                        co_return answer;
                    }));
            });
        container = std::make_unique<state::Container>(std::move(overrides));
    }

    /// Asks as the image engine does and waits for the answer.
    QSize served(const char *id, QString *error = nullptr)
    {
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(QString::fromLatin1(id), {}));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        EXPECT_TRUE(finished.count() > 0 || finished.wait(5000));
        if (error)
            *error = response->errorString();
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        // A failed response has no texture and gives an invalid size, which callers test with
        // isValid().
        return texture ? texture->textureSize() : QSize();
    }

    int cropRequests() const { return int(backend.requests().size()); }

    // The order of these members matters: the cache needs the folder and the store needs the
    // cache, and the container and the provider, which use them, are destroyed before them.
    QTemporaryDir root;
    BookPageCache cache { root.path() };
    fakebackend::FakeBackend backend;
    DiskBookImageStore store { cache, QUrl(QStringLiteral("http://127.0.0.1")) };
    std::unique_ptr<state::Container> container;
    // The provider is built before SetUp() makes the container, so it gets a function that looks
    // the container up later instead of a pointer that would still be null.
    BookImageProvider provider { [this] { return container.get(); } };
};

TEST_F(BookImageProviderTest, EqualRequestsShareOneLoadAndThenMemoryUntilItIsDropped)
{
    const BookImageId id = *BookImageId::parse(QStringLiteral("figure/b1/1/a1/f7/240/0"));
    const async::Future<QImage> first = provider.imageOf(id);
    const async::Future<QImage> second = provider.imageOf(id);
    // Equal futures mean that the second request joined the load of the first, and the single
    // server request below confirms it.
    EXPECT_EQ(first, second);
    ASSERT_TRUE(test::spinUntil([&] { return first.isFinished(); }));
    EXPECT_EQ(first.result().size(), QSize(240, 80));
    EXPECT_EQ(cropRequests(), 1);

    // A retried address is the same image, held in memory.
    cache.managerFor(QStringLiteral("g")).remove(QStringLiteral("fig/b1/a1/f7"));
    // With the file removed from disk, an unchanged request count shows that the image came from
    // memory.
    EXPECT_EQ(served("figure/b1/1/a1/f7/240/1"), QSize(240, 80));
    EXPECT_EQ(cropRequests(), 1);

    // Now the image is neither in memory nor on disk, so the provider has to fetch it a second
    // time.
    cache.dropMemoryImages();
    EXPECT_EQ(served("figure/b1/1/a1/f7/240/2"), QSize(240, 80));
    EXPECT_EQ(cropRequests(), 2);
}

TEST_F(BookImageProviderTest, AnUnknownAddressOrAMissingFigureFailsWithItsMessage)
{
    QString error;
    // Page 0 is refused while the address is read. Figure f9 below has a valid address and fails
    // later, when no URL is found for it, so its message carries the cache key.
    EXPECT_FALSE(served("page/b1/0/s/160/0", &error).isValid());
    EXPECT_TRUE(error.startsWith(QStringLiteral("알 수 없는 책 그림")));
    EXPECT_FALSE(served("figure/b1/1/a1/f9/160/0", &error).isValid());
    EXPECT_EQ(error, QStringLiteral("그림 조각 주소가 없어요: fig/b1/a1/f9"));
}

} // namespace
} // namespace tavoni
