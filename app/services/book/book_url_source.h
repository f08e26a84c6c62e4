#pragma once

#include "app/services/book/book_figure_url_directory.h"
#include "app/services/book/book_page_directory.h"
#include "platform/async/cancel_token.h"
#include "platform/time/clock.h"

#include <QString>

namespace tavoni {

/// The page and figure addresses of one book, with the one cancel token every address request of the book
/// carries.
class BookUrlSource
{
public:
    /// `clock` must outlive this source and its requests.
    BookUrlSource(QString bookId, BookPageDirectory::Fetch fetchPages, BookFigureUrlDirectory::Fetch fetchFigures,
        const time::Clock &clock);

    const QString &bookId() const { return m_bookId; }
    const async::CancelToken &cancelToken() const { return m_cancel; }
    BookPageDirectory &pages() { return m_pages; }
    BookFigureUrlDirectory &figures() { return m_figures; }

    /// Cancels the book's running address requests; they then count as failed.
    void dispose();

private:
    QString m_bookId;
    async::CancelToken m_cancel;
    BookPageDirectory m_pages;
    BookFigureUrlDirectory m_figures;
};

} // namespace tavoni
