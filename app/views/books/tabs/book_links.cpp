/*
 * Builds a book's page links and runs `open` under a guard for a requested page; the links object
 * is the connection's context, so the callback ends with it.
 */
#include "app/views/books/tabs/book_links.h"

#include "app/widgets/markdown/book_page_links.h"
#include "platform/async/guard.h"

namespace tavoni {

BookPageLinks *bookLinksOf(const BookPageTable &table, std::function<void(int page)> open, QObject *parent)
{
    auto *links = new BookPageLinks(parent);
    links->setTable(table);
    QObject::connect(links, &BookPageLinks::pageRequested, links,
        async::guarded(QStringLiteral("[BookLinks] "), [open = std::move(open)](int page) { open(page); }));
    return links;
}

} // namespace tavoni
