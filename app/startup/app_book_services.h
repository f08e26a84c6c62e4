#pragma once

#include "app/services/book/book_page_cache.h"
#include "app/services/book/book_services.h"

#include <functional>

namespace tavoni {

namespace state {
class Container;
}

/// The run's book services: the cache purge goes to the book repository, the PDF pick to its pick flow, the
/// naming of a new book to its upload sheet, the eviction of a book's images to the book caches.
class AppBookServices final : public BookServices
{
public:
    /// `run`: the run's container, null until the start-up made it.
    /// `cache` must outlive the services.
    AppBookServices(std::function<state::Container *()> run, BookPageCache &cache);

    QCoro::Task<void> evictBook(QString lectureId) override;
    QCoro::Task<void> purge(QString lectureId) override;
    QCoro::Task<std::optional<PickedPdf>> pickPdfForImport(QObject *context) override;
    QCoro::Task<std::optional<BookUploadChoice>> showBookUploadSheet(
        QObject *context, std::int64_t sizeBytes, QString fileName, QString initialTitle, int pageCount) override;

private:
    std::function<state::Container *()> m_run;
    BookPageCache &m_cache;
};

} // namespace tavoni
