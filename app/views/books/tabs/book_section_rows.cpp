/*
 * Feeds a list model from two inputs, the sections and the listed flag; a real change of either
 * sets the rows anew through update().
 */
#include "app/views/books/tabs/book_section_rows.h"

#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString bookSectionRowsTag = QStringLiteral("[BookSectionList] ");

} // namespace

BookSectionList::BookSectionList(QObject *parent)
    : ValueListModel<BookSectionRow>("section", parent)
{
}

void BookSectionList::setSections(const BookChapterSections &sections)
{
    async::guard(bookSectionRowsTag, [&] {
        if (sections == m_sections)
            return;
        m_sections = sections;
        update();
    });
}

void BookSectionList::setListed(bool listed)
{
    async::guard(bookSectionRowsTag, [&] {
        if (listed == m_listed)
            return;
        m_listed = listed;
        update();
    });
}

void BookSectionList::update()
{
    // m_sections is kept while unlisted, so listing again brings the rows back without the
    // sections being handed in again.
    setRows(m_listed ? m_sections.rows : QList<BookSectionRow>());
    Q_EMIT sectionsChanged();
}

} // namespace tavoni
