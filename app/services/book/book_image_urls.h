#pragma once

#include "app/models/book/book_page.h"
#include "app/services/book/book_edition.h"
#include "app/services/book/book_url_source.h"
#include "platform/async/cancel_token.h"
#include "platform/time/clock.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>

namespace tavoni {

/// The signed image addresses of the signed-in user's books: one source per book, dropped when the book's edition
/// switches or the book is purged on this device, all cancelled when the user changes. UI thread only.
class BookImageUrls
{
public:
    using FetchPages
        = std::function<QCoro::Task<QList<BookPage>>(QString bookId, int first, int last, async::CancelToken cancel)>;
    using FetchFigureUrls
        = std::function<QCoro::Task<BookFigureUrls>(QString bookId, int chapterNo, async::CancelToken cancel)>;

    /// `clock` must outlive this registry and its requests.
    BookImageUrls(FetchPages fetchPages, FetchFigureUrls fetchFigureUrls, const time::Clock &clock = time::clock());
    ~BookImageUrls();
    BookImageUrls(const BookImageUrls &) = delete;
    BookImageUrls &operator=(const BookImageUrls &) = delete;

    /// The book's source, made on first use. After `dispose` a new source is still handed out, already cancelled,
    /// so a late caller gets failures instead of requests for a user who left.
    std::shared_ptr<BookUrlSource> sourceOf(const QString &bookId);

    /// Remembers the book's edition; a switch to another edition drops the book's source.
    void noteEdition(const QString &bookId, const BookEditionKey &key);
    void dropBook(const QString &bookId);
    /// Cancels every source's requests and stops following purges. Runs once.
    void dispose();

private:
    FetchPages m_fetchPages;
    FetchFigureUrls m_fetchFigureUrls;
    const time::Clock &m_clock;
    QHash<QString, std::shared_ptr<BookUrlSource>> m_sources;
    QHash<QString, BookEditionKey> m_editions;
    QMetaObject::Connection m_purgeSubscription;
    bool m_disposed = false;
};

} // namespace tavoni
