/*
 * Ties a book's page and figure directories to one shared cancel token.
 */
#include "app/services/book/book_url_source.h"

namespace tavoni {

// m_cancel is declared before both directories, so it exists when they receive it.
BookUrlSource::BookUrlSource(QString bookId, BookPageDirectory::Fetch fetchPages,
    BookFigureUrlDirectory::Fetch fetchFigures, const time::Clock &clock)
    : m_bookId(std::move(bookId))
    , m_pages(std::move(fetchPages), m_cancel, clock)
    , m_figures(std::move(fetchFigures), m_cancel, clock)
{
}

void BookUrlSource::dispose()
{
    if (!m_cancel.isCancelled())
        m_cancel.cancel(QStringLiteral("책 그림 주소 묶음을 접었어요"));
}

} // namespace tavoni
