#pragma once

#include "app/core/text/book_page_ref.h"
#include "platform/async/guard.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// What a book screen hands to its Markdown: the book's page labels, which turn page mentions into links, and the
/// way to show a page when such a link is tapped.
class BookPageLinks : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit BookPageLinks(QObject *parent = nullptr);

    const BookPageTable &table() const { return m_table; }
    void setTable(BookPageTable table);

    /// Asks the screen to show PDF page `page` (1-based).
    Q_INVOKABLE void openPage(int page)
    {
        async::guard(QStringLiteral("[BookPageLinks] "), [&] { Q_EMIT pageRequested(page); });
    }

Q_SIGNALS:
    void tableChanged();
    void pageRequested(int page);

private:
    BookPageTable m_table;
};

} // namespace tavoni
