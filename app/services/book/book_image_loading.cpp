/*
 * Loads book images through a disk store and decodes them at a bounded width. A load tries the
 * stored bytes first, then asks for an address, downloads and decodes; the prefetch fills the same
 * store for the pages ahead without decoding. Both check again after a download whether the book
 * may still be written, and remove the stored file if not.
 */
#include "app/services/book/book_image_loading.h"

#include "app/services/book/book_page_cache.h"
#include "app/services/session/purged_lectures.h"

#include <QBuffer>
#include <QImageReader>

#include <array>
#include <cmath>

namespace tavoni {

namespace {

constexpr int widestDecode = 4096;
// Must stay ascending, because bookPageDecodeWidth() takes the first bucket that is wide enough.
constexpr std::array<int, 8> decodeBuckets { 160, 240, 360, 540, 810, 1215, 1820, 2730 };

bool stillAllowed(const QString &bookId, const BookAccountGuard &guard)
{
    return PurgedLectures::allowsWrite(bookId, [&] { return guard(); });
}

} // namespace

QCoro::Task<QImage> loadBookImageThroughDisk(BookImageLoad load, BookImageStore &store, BookAccountGuard guard)
{
    if (!stillAllowed(load.bookId, guard))
        throw BookImageError(QStringLiteral("영구 삭제한 책의 그림이에요: ") + load.key);
    if (const std::optional<QByteArray> stored = store.cached(load.key, load.kind)) {
        QImage image = load.decode(*stored);
        if (!image.isNull())
            co_return image;
        // A damaged file: fetched again below, in this same load.
        store.remove(load.key, load.kind);
    }
    QCoro::Task<std::optional<QString>> addressing = load.addressOf();
    const std::optional<QString> address = co_await std::move(addressing);
    if (!address)
        throw BookImageError(load.missingAddressMessage);
    QCoro::Task<QByteArray> downloading = store.download(*address, load.key, load.kind);
    const QByteArray bytes = co_await std::move(downloading);
    // The answer may have changed while the address and the bytes were awaited, so the earlier
    // check no longer counts and whatever is stored under the key is removed.
    if (!stillAllowed(load.bookId, guard)) {
        store.remove(load.key, load.kind);
        throw BookImageError(QStringLiteral("받는 사이 책이 지워졌어요: ") + load.key);
    }
    QImage image = load.decode(bytes);
    if (image.isNull())
        throw BookImageError(QStringLiteral("그림을 읽지 못했어요: ") + load.key);
    co_return image;
}

QCoro::Task<void> prefetchBookPagesToDisk(int currentPage, QString bookId, int pageCount,
    std::shared_ptr<BookUrlSource> urls, BookImageStore &store, BookAccountGuard guard)
{
    const QString kind = QStringLiteral("s");
    // Looks at most three pages ahead and stops at the end of the book: from page 8 of 10 it
    // covers 9 and 10, from page 10 nothing.
    const int last = std::min(currentPage + 3, pageCount);
    for (int page = currentPage + 1; page <= last; ++page) {
        const QString key = BookPageCache::key(bookId, page, kind);
        bool stop = false;
        try {
            if (store.cached(key, kind))
                continue;
            QCoro::Task<std::optional<BookPage>> asking = urls->pages().pageOf(page, pageCount);
            const std::optional<BookPage> entry = co_await std::move(asking);
            if (!entry || !entry->smallUrl)
                continue;
            // Checked after the wait for the address, so no download starts for a book that was
            // ruled out meanwhile.
            if (!stillAllowed(bookId, guard))
                break;
            QCoro::Task<void> fetching = store.prefetch(*entry->smallUrl, key, kind);
            co_await std::move(fetching);
            if (!stillAllowed(bookId, guard)) {
                store.remove(key, kind);
                stop = true;
            }
        } catch (...) {
            // Ahead of the reader only: the page loads again when it is shown.
        }
        if (stop)
            break;
    }
}

int bookPageDecodeWidth(double width)
{
    // A width that is not a number passes no bucket, so it takes the widest.
    for (const int bucket : decodeBuckets) {
        // Rounds up, so nearby widths share one decode size: 500 gives 540 and 541 gives 810.
        // Widths past the last bucket, such as 3000, get 2730.
        if (bucket >= width)
            return bucket;
    }
    return decodeBuckets.back();
}

QImage decodeBookImage(const QByteArray &bytes, int targetWidth)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is asked for before decoding so the reader can scale as it decodes. Without a
    // usable size the result is a null image, which loadBookImageThroughDisk() treats as damaged.
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.width() <= 0)
        return {};
    // Only ever shrinks: a target of zero or less leaves just the general limit, and a target
    // wider than the image has no effect.
    int width = std::min(natural.width(), widestDecode);
    if (targetWidth > 0)
        width = std::min(width, targetWidth);
    // The height follows the width: 6000 by 9000 at a target of 810 becomes 810 by 1215. The
    // minimum of 1 keeps a very flat image, such as 4000 by 1, from rounding to no height.
    if (width != natural.width())
        reader.setScaledSize(
            QSize(width, std::max(1, int(std::lround(double(natural.height()) * width / natural.width())))));
    return reader.read();
}

} // namespace tavoni
