#pragma once

#include "app/services/book/book_image_store.h"
#include "app/services/book/book_url_source.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

/// One image to load through the disk cache.
struct BookImageLoad
{
    QString key;
    QString bookId;
    QString kind;
    /// The failure's text when the address function yields none.
    QString missingAddressMessage;
    std::function<QCoro::Task<std::optional<QString>>()> addressOf;
    /// Decodes the bytes; a null image means they do not decode.
    std::function<QImage(const QByteArray &)> decode;
};

/// Whether the account the load began under is still the signed-in one.
using BookAccountGuard = std::function<bool()>;

/// Loads one image: the stored file (stale allowed; one that does not decode is removed and fetched again in the
/// same load), else its address and a download. A book purged on this device, or an account change, before the
/// load fails it without a download; one during the download removes what was stored and fails it.
QCoro::Task<QImage> loadBookImageThroughDisk(BookImageLoad load, BookImageStore &store, BookAccountGuard guard);

/// Fetches the small images of the three pages after `currentPage` to disk, skipping those already there; stops
/// when the book is purged or the account changes. Never fails: a page's failure is dropped and the next follows.
QCoro::Task<void> prefetchBookPagesToDisk(int currentPage, QString bookId, int pageCount,
    std::shared_ptr<BookUrlSource> urls, BookImageStore &store, BookAccountGuard guard);

/// The decode width of a page shown `width` logical pixels wide: the first of eight buckets not below it, 2730 for
/// anything wider or not a number.
int bookPageDecodeWidth(double width);

/// Decodes `bytes` at most `targetWidth` wide (0: the image's own width), never wider than the image itself or
/// 4,096 px; the height follows. A null image when they do not decode.
QImage decodeBookImage(const QByteArray &bytes, int targetWidth);

} // namespace tavoni
