/*
 * Turns a PDF page number, and a last page if there is one, into the text QML shows. A new book id
 * rebinds to that book's page table in listen(); a new page, last page or format only looks the
 * labels up again in takeLabels(). Both return early until componentComplete(), so the properties
 * QML sets while building the object lead to a single lookup.
 */
#include "app/views/books/tabs/book_page_label.h"

#include "app/providers/book/book_data_providers.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString bookPageLabelTag = QStringLiteral("[BookPageLabel] ");

} // namespace

BookPageLabel::BookPageLabel(QObject *parent)
    : QObject(parent)
{
}

BookPageLabel::~BookPageLabel()
{
    // QObject would cut the connection only after the members of this class are gone, so it is cut
    // here first.
    disconnect(m_tableChanged);
}

void BookPageLabel::setBookId(const QString &bookId)
{
    async::guard(bookPageLabelTag, [&] {
        if (bookId == m_bookId)
            return;
        m_bookId = bookId;
        Q_EMIT inputChanged();
        listen();
    });
}

void BookPageLabel::setPage(int page)
{
    async::guard(bookPageLabelTag, [&] {
        if (page == m_page)
            return;
        m_page = page;
        Q_EMIT inputChanged();
        takeLabels();
    });
}

void BookPageLabel::setLastPage(int page)
{
    async::guard(bookPageLabelTag, [&] {
        if (page == m_lastPage)
            return;
        m_lastPage = page;
        Q_EMIT inputChanged();
        takeLabels();
    });
}

void BookPageLabel::setFormatValue(int format)
{
    async::guard(bookPageLabelTag, [&] {
        if (format == int(m_format))
            return;
        m_format = BookPageFormat(format);
        // The labels do not depend on the format; without the reset takeLabels() would find them
        // unchanged and keep the old text.
        m_labels.reset();
        Q_EMIT inputChanged();
        takeLabels();
    });
}

std::optional<QString> BookPageLabel::format(
    BookPageFormat format, const std::optional<QString> &first, const std::optional<QString> &last)
{
    switch (format) {
    case BookPageFormat::chapterHead:
        return BookPageRef::chapterHead(first);
    case BookPageFormat::sectionHead:
        return BookPageRef::sectionHead(first, last);
    // Leaves the switch for the last return, which also serves an int outside the enum that
    // setFormatValue() cast.
    case BookPageFormat::display:
        break;
    }
    return BookPageRef::display(first);
}

void BookPageLabel::componentComplete()
{
    async::guard(bookPageLabelTag, [&] {
        m_complete = true;
        listen();
    });
}

void BookPageLabel::listen()
{
    if (!m_complete)
        return;
    // listen() is also the listener's own callback, so the earlier connection must go or one table
    // change would run takeLabels() twice.
    disconnect(m_tableChanged);
    m_pages = {};
    state::Container *run = state::containerServing(this);
    if (run && !m_bookId.isEmpty()) {
        m_pages = run->listen(bookPagesProvider, m_bookId, [this] { listen(); });
        m_tableChanged = connect(m_pages.get(), &BookPagesNotifier::tableChanged, this,
            async::guarded(bookPageLabelTag, this, &BookPageLabel::takeLabels));
    }
    m_labels.reset();
    takeLabels();
}

void BookPageLabel::takeLabels()
{
    if (!m_complete)
        return;
    const BookPageTable table = m_pages ? m_pages->table() : BookPageTable {};
    std::pair<std::optional<QString>, std::optional<QString>> labels { table.labelOf(m_page),
        m_lastPage > 0 ? table.labelOf(m_lastPage) : std::nullopt };
    if (m_labels == labels)
        return;
    m_labels = labels;
    const QString text = format(m_format, labels.first, labels.second).value_or(QString());
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

} // namespace tavoni
