#include "app/views/books/tabs/book_block_rows.h"

#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString bookBlockRowsTag = QStringLiteral("[BookBlockList] ");

} // namespace

BookBlockList::BookBlockList(QObject *parent)
    : ValueListModel<BookBlockRow>("block", parent)
{
}

void BookBlockList::setGroup(const BookBlockGroupRow &group)
{
    async::guard(bookBlockRowsTag, [&] {
        if (group == m_group)
            return;
        m_group = group;
        // A group's blocks are known by their place in it.
        setRows(group.blocks);
        Q_EMIT groupChanged();
    });
}

} // namespace tavoni
