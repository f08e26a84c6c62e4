/*
 * Keeps book images in three disk caches chosen by kind, and decoded images in memory by address.
 * The disk keys carry the book's id, which lets evictBook pick out one book's files. A failure in
 * one cache or on one key is logged and the work goes on, so eviction and the full wipe reach as
 * much as they can.
 */
#include "app/services/book/book_page_cache.h"

#include "app/models/book/book_cache_key.h"

#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

const QString bookPageCacheTag = QStringLiteral("[book-cache] ");

} // namespace

BookPageCache::BookPageCache(QString root, const time::Clock &clock)
    : m_small(root, { QStringLiteral("bookPageImagesSmall"), 400 }, clock)
    , m_large(root, { QStringLiteral("bookPageImagesLarge"), 40 }, clock)
    , m_figures(root, { QStringLiteral("bookFigureCrops"), 200 }, clock)
{
}

// evictBook takes this shape apart again, so the two must change together. Page 12 of kind "l"
// gives the book's segment followed by "/12/l".
QString BookPageCache::key(const QString &bookId, int pageNo, const QString &kind)
{
    return bookKeySegment(bookId) + u'/' + QString::number(pageNo) + u'/' + kind;
}

BookDiskCache &BookPageCache::managerFor(const QString &kind)
{
    if (kind == u"l")
        return m_large;
    if (kind == u"g")
        return m_figures;
    return m_small;
}

QCoro::Task<void> BookPageCache::evictBook(QString bookId)
{
    // Memory is keyed by image address, not by book, so the images of all books go, even for an
    // empty id.
    dropMemoryImages();
    if (bookId.isEmpty())
        co_return;
    const QString book = bookKeySegment(bookId);
    // By the key's shape: "book/page/kind" or "fig/book/attempt/figure". A prefix would also take the figures of
    // every book when the book's id is "fig".
    const auto ofBook = [&book](const QString &key) {
        // For a book segment "b7", "b7/12/l" matches by its first part and "fig/b7/1/2" by its
        // second, while "b70/12/l" does not match.
        const QList<QStringView> segments = QStringView(key).split(u'/');
        if (segments.size() == 3)
            return segments[0] == book;
        return segments.size() == 4 && segments[0] == u"fig" && segments[1] == book;
    };
    for (BookDiskCache *cache : { &m_small, &m_large, &m_figures }) {
        QStringList keys;
        try {
            keys = cache->keys();
        } catch (...) {
            log::write(bookPageCacheTag + QStringLiteral("캐시 색인 읽기 실패: ")
                + async::describeFailure(std::current_exception()));
            continue;
        }
        // The loop walks its own list of keys, so removing entries from the cache does not disturb
        // it.
        for (const QString &key : keys) {
            if (!ofBook(key))
                continue;
            try {
                cache->remove(key);
            } catch (...) {
                log::write(bookPageCacheTag + QStringLiteral("책 그림 지우기 실패(") + key + QStringLiteral("): ")
                    + async::describeFailure(std::current_exception()));
            }
        }
    }
}

QCoro::Task<void> BookPageCache::clearAll()
{
    dropMemoryImages();
    for (BookDiskCache *cache : { &m_small, &m_large, &m_figures }) {
        try {
            cache->clear();
        } catch (...) {
            log::write(bookPageCacheTag + QStringLiteral("쪽 그림 캐시 비우기 실패: ")
                + async::describeFailure(std::current_exception()));
        }
    }
    // The only coroutine keyword in this body; without it the function would be a plain one that
    // returns no task.
    co_return;
}

std::optional<QImage> BookPageCache::memoryImage(const QString &address)
{
    if (const QImage *image = m_memory.object(address))
        return *image;
    return std::nullopt;
}

void BookPageCache::keepInMemory(const QString &address, const QImage &image)
{
    // QCache takes ownership of the new image and deletes it at once if its cost alone exceeds the
    // limit, so a kept image may not be found afterwards.
    m_memory.insert(address, new QImage(image), image.sizeInBytes());
}

void BookPageCache::dropMemoryImages()
{
    m_memory.clear();
}

} // namespace tavoni
