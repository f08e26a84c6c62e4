#pragma once

#include "app/views/books/images/book_image_id.h"
#include "platform/async/future.h"

#include <QHash>
#include <QImage>
#include <QQuickAsyncImageProvider>

#include <functional>

namespace tavoni {

namespace state {
class Container;
}

/// The "image://book/…" provider: page images and figure crops through memory, the disk caches and their signed
/// addresses (see BookImageId for the addresses). Decoded images are held in memory by address and equal loads
/// are joined, so the QML images that show them set `cache: false`; a failure is never kept. Requests may come on
/// any thread; loading runs on the thread that made the provider (the UI thread).
class BookImageProvider : public QQuickAsyncImageProvider
{
public:
    /// `run`: the run's container, null until the start-up made it.
    explicit BookImageProvider(std::function<state::Container *()> run);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    /// The image of `id`, from memory or loaded; UI thread only.
    async::Future<QImage> imageOf(const BookImageId &id);

private:
    QCoro::Task<QImage> load(BookImageId id);

    std::function<state::Container *()> m_run;
    QHash<QString, async::Future<QImage>> m_loading;
};

} // namespace tavoni
