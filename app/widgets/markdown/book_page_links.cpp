/*
 * Keeps the book's page table and announces each replacement once it is stored.
 */
#include "app/widgets/markdown/book_page_links.h"

namespace tavoni {

BookPageLinks::BookPageLinks(QObject *parent)
    : QObject(parent)
{
}

void BookPageLinks::setTable(BookPageTable table)
{
    m_table = std::move(table);
    Q_EMIT tableChanged();
}

} // namespace tavoni
