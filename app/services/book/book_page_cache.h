#pragma once

#include "app/services/book/book_disk_cache.h"

#include <qcoro/qcorotask.h>

#include <QCache>
#include <QImage>
#include <QString>

namespace tavoni {

/// The three image disk caches of the books (small pages, large pages, figure crops) under one cache folder, and
/// the decoded images held in memory by image address. Made once by the composition root. UI thread only.
class BookPageCache
{
public:
    /// Caches live in `root`; `clock` must outlive them.
    explicit BookPageCache(QString root, const time::Clock &clock = time::clock());

    /// "<book>/<page>/<kind>".
    static QString key(const QString &bookId, int pageNo, const QString &kind);
    /// "l" large pages, "g" figure crops, anything else small pages.
    BookDiskCache &managerFor(const QString &kind);

    /// Forgets the book's images in memory and on disk: every key of every cache that begins with "<book>/" or
    /// "fig/<book>/". Never fails: a failure is logged with the key and the next one follows. An empty id removes
    /// nothing.
    QCoro::Task<void> evictBook(QString bookId);
    /// Empties memory and the three caches (the sign-out wipe). Never fails.
    QCoro::Task<void> clearAll();

    /// Decoded images by their image address, so equal requests share one image; no failure is kept. Past
    /// `memoryLimitBytes` the least recently used go.
    std::optional<QImage> memoryImage(const QString &address);
    void keepInMemory(const QString &address, const QImage &image);
    void dropMemoryImages();

    static constexpr qint64 memoryLimitBytes = qint64(192) * 1024 * 1024;

private:
    BookDiskCache m_small;
    BookDiskCache m_large;
    BookDiskCache m_figures;
    /// Costed in bytes: a reader paging through a long book would otherwise hold every page it passed.
    QCache<QString, QImage> m_memory { memoryLimitBytes };
};

} // namespace tavoni
