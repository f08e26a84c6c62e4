/*
 * Answers the image engine's requests for page images and figure crops. A request is parsed at
 * once, and the loading is queued to the provider's own thread, since the engine may ask from
 * another one. There imageOf lets equal requests share one running load, and load tries the memory
 * cache before it goes through the disk store and, for a missing image, the image's address. The
 * outcome, image or error text, reaches the engine through the response's finish.
 */
#include "app/views/books/images/book_image_provider.h"

#include "app/providers/book/book_entry_provider.h"
#include "app/providers/book/book_image_urls_provider.h"
#include "app/services/book/book_image_loading.h"
#include "app/services/book/book_image_store.h"
#include "app/services/book/book_page_cache.h"
#include "app/services/book/book_repository.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"

#include <QPointer>
#include <QQuickTextureFactory>

namespace tavoni {

namespace {

const QString bookImageProviderTag = QStringLiteral("[BookImage] ");

/// One answer to the image engine; finished exactly once.
class BookImageResponse : public QQuickImageResponse
{
public:
    QQuickTextureFactory *textureFactory() const override
    {
        // After a failure the image is null, and the engine goes by errorString instead.
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

    void finish(QImage image, QString error)
    {
        m_image = std::move(image);
        m_error = std::move(error);
        // Comes after both fields are set, because the engine reads them in answer to this signal.
        Q_EMIT finished();
    }

private:
    QImage m_image;
    QString m_error;
};

// Takes its arguments by value: they move into the coroutine's frame and so stay valid across the
// wait, when the caller's own may be gone.
QCoro::Task<std::optional<QString>> pageAddress(
    std::shared_ptr<BookUrlSource> urls, int pageNo, int pageCount, QString kind)
{
    QCoro::Task<std::optional<BookPage>> asking = urls->pages().pageOf(pageNo, pageCount);
    const std::optional<BookPage> page = co_await std::move(asking);
    if (!page)
        co_return std::nullopt;
    // Either size serves when the other is missing.
    if (kind == u"l")
        co_return page->largeUrl ? page->largeUrl : page->smallUrl;
    co_return page->smallUrl ? page->smallUrl : page->largeUrl;
}

QCoro::Task<std::optional<QString>> figureAddress(std::shared_ptr<BookUrlSource> urls, int chapterNo, QString figureId)
{
    QCoro::Task<std::optional<QString>> asking = urls->figures().urlOf(chapterNo, std::move(figureId));
    std::optional<QString> address = co_await std::move(asking);
    co_return address;
}

} // namespace

BookImageProvider::BookImageProvider(std::function<state::Container *()> run)
    : m_run(std::move(run))
{
}

QQuickImageResponse *BookImageProvider::requestImageResponse(const QString &id, const QSize &)
{
    auto *response = new BookImageResponse;
    const std::optional<BookImageId> parsed = BookImageId::parse(id);
    if (!parsed) {
        // Finished on a later turn, once the engine listens.
        QMetaObject::invokeMethod(this,
            async::guarded(bookImageProviderTag,
                [response, id] { response->finish({}, QStringLiteral("알 수 없는 책 그림: ") + id); }),
            Qt::QueuedConnection);
        return response;
    }
    // The engine keeps the response until it finished, so it is still there when the load ends.
    QMetaObject::invokeMethod(this,
        async::guarded(bookImageProviderTag,
            [this, response, request = *parsed] {
                const async::Future<QImage> image = imageOf(request);
                // The inner lambda captures nothing and gets the future and the response as
                // parameters. Its closure is gone once the call returns, while parameters live on
                // in the coroutine's frame until the load ends.
                async::spawn(
                    [](async::Future<QImage> image, BookImageResponse *response) -> QCoro::Task<void> {
                        QImage loaded;
                        QString error;
                        // Both handlers only fill in the error text, so success and failure alike
                        // run on to the one finish call below. A MessageError brings its own text;
                        // anything else gets the general one.
                        try {
                            loaded = co_await image;
                        } catch (const MessageError &e) {
                            error = e.message();
                        } catch (...) {
                            error = QStringLiteral("책 그림을 불러오지 못했어요");
                        }
                        response->finish(std::move(loaded), std::move(error));
                    }(image, response),
                    bookImageProviderTag);
            }),
        Qt::QueuedConnection);
    return response;
}

async::Future<QImage> BookImageProvider::imageOf(const BookImageId &id)
{
    const QString memoryKey = id.memoryKey();
    // The key leaves out the retry count, so a retry made while the first load still runs joins it
    // instead of starting a second.
    if (const auto running = m_loading.constFind(memoryKey); running != m_loading.constEnd())
        return *running;
    QCoro::Task<QImage> loading = load(id);
    async::Future<QImage> image = async::toFuture(std::move(loading));
    // A load that is already finished, as after a memory hit, must not be entered: its chance to
    // remove the key has passed, and every later equal request would be given that old result.
    if (!image.isFinished())
        m_loading.insert(memoryKey, image);
    return image;
}

QCoro::Task<QImage> BookImageProvider::load(BookImageId id)
{
    const QString memoryKey = id.memoryKey();
    // Becomes null if the container goes away during the wait below, which is why it is tested
    // again before the cache is used.
    QPointer<state::Container> run = m_run();
    if (!run)
        throw BookImageError(QStringLiteral("책 그림을 아직 불러올 수 없어요: ") + id.cacheKey());
    BookPageCache *cache = run->read(bookPageCacheProvider)->get();
    if (std::optional<QImage> kept = cache->memoryImage(memoryKey))
        co_return *kept;
    BookImageStore *store = run->read(bookImageStoreProvider)->get();
    const std::shared_ptr<BookUrlSource> urls = run->read(bookImageUrlsProvider)->get()->sourceOf(id.bookId);
    BookImageLoad load;
    load.key = id.cacheKey();
    load.bookId = id.bookId;
    load.kind = id.kind;
    if (id.figure) {
        load.missingAddressMessage = QStringLiteral("그림 조각 주소가 없어요: ") + load.key;
        // Passed as a callback, so the address is asked for only if the loader calls it. The
        // captures are copies, independent of this coroutine's `id`.
        load.addressOf = [urls, chapterNo = id.chapterNo, figureId = id.figureId] {
            return figureAddress(urls, chapterNo, figureId);
        };
    } else {
        const int pageCount = run->read(bookPageCountProvider, id.bookId)->pageCount();
        load.missingAddressMessage = QStringLiteral("쪽 그림 주소가 없어요: ") + load.key;
        load.addressOf = [urls, pageNo = id.pageNo, pageCount, kind = id.kind] {
            return pageAddress(urls, pageNo, pageCount, kind);
        };
    }
    load.decode = [width = id.decodeWidth](const QByteArray &bytes) { return decodeBookImage(bytes, width); };
    // The exception is carried out of the handler so that the entry in m_loading is removed on
    // failure too. Left there, it would hand the same failure to every retry, as the key does not
    // change with the retry count.
    std::exception_ptr failure;
    QImage image;
    try {
        QCoro::Task<QImage> loading = loadBookImageThroughDisk(load, *store, BookRepository::accountGuard());
        image = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    m_loading.remove(memoryKey);
    if (failure)
        std::rethrow_exception(failure);
    // The caches may have been emptied while this loaded; a copy is then simply kept again.
    if (run)
        cache->keepInMemory(memoryKey, image);
    co_return image;
}

} // namespace tavoni
