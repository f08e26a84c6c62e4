#pragma once

#include "app/services/book/book_services.h"

#include <functional>

namespace tavoni {

namespace state {
class Container;
}

/// The run's book services: the cache purge goes to the book repository, the PDF pick to its pick flow, the
/// naming of a new book to its upload sheet. The book images are not kept yet, so there is nothing to evict.
class AppBookServices final : public BookServices
{
public:
    /// `run`: the run's container, null until the start-up made it.
    explicit AppBookServices(std::function<state::Container *()> run);

    QCoro::Task<void> evictBook(QString lectureId) override;
    QCoro::Task<void> purge(QString lectureId) override;
    QCoro::Task<std::optional<PickedPdf>> pickPdfForImport(QObject *context) override;
    QCoro::Task<std::optional<BookUploadChoice>> showBookUploadSheet(
        QObject *context, std::int64_t sizeBytes, QString fileName, QString initialTitle, int pageCount) override;

private:
    std::function<state::Container *()> m_run;
};

} // namespace tavoni
