#include "app/views/books/tabs/book_block_rows.h"

namespace tavoni {

BookBlockList::BookBlockList(QObject *parent)
    : ValueListModel<BookBlockRow>("block", parent)
{
}

void BookBlockList::setGroup(const BookBlockGroupRow &group)
{
    if (group == m_group)
        return;
    m_group = group;
    // A group's blocks are known by their place in it.
    setRows(group.blocks);
    Q_EMIT groupChanged();
}

} // namespace tavoni
