#include "app/views/books/tabs/book_section_rows.h"

namespace tavoni {

BookSectionList::BookSectionList(QObject *parent)
    : ValueListModel<BookSectionRow>("section", parent)
{
}

void BookSectionList::setSections(const BookChapterSections &sections)
{
    if (sections == m_sections)
        return;
    m_sections = sections;
    update();
}

void BookSectionList::setListed(bool listed)
{
    if (listed == m_listed)
        return;
    m_listed = listed;
    update();
}

void BookSectionList::update()
{
    setRows(m_listed ? m_sections.rows : QList<BookSectionRow>());
    Q_EMIT sectionsChanged();
}

} // namespace tavoni
