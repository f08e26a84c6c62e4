/*
 * Ties a QML object to the notifier of one book. Binding waits for the component to be complete
 * and then runs again on every new book id, replacing the listener held in m_view, whose updates
 * are passed on as viewChanged.
 */
#include "app/views/books/book_view_handle.h"

#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {
const QString bookViewHandleTag = QStringLiteral("[BookViewHandle] ");
}

BookViewHandle::BookViewHandle(QObject *parent)
    : QObject(parent)
{
}

void BookViewHandle::setBookId(const QString &bookId)
{
    async::guard(bookViewHandleTag, [&] {
        if (bookId == m_bookId)
            return;
        m_bookId = bookId;
        bind();
    });
}

bool BookViewHandle::claimOpened()
{
    return async::guard(bookViewHandleTag, [&] {
        state::Container *container = state::containerServing(this);
        return container && !m_bookId.isEmpty() && container->read(bookVisitProvider, m_bookId)->claimOpened();
    });
}

void BookViewHandle::componentComplete()
{
    async::guard(bookViewHandleTag, [&] {
        m_complete = true;
        bind();
    });
}

void BookViewHandle::bind()
{
    if (!m_complete)
        return;
    // Dropped before the lookup, so that a missing container or an empty id leaves the view null
    // instead of showing the former book.
    m_view.reset();
    if (state::Container *container = state::containerServing(this); container && !m_bookId.isEmpty())
        m_view = container->listen(bookViewProvider, m_bookId, [this] { Q_EMIT viewChanged(); });
    // Emitted without a view too, since bookId shares this signal.
    Q_EMIT viewChanged();
}

} // namespace tavoni
