/*
 * Gives a book's image views their shared base: a book id, a retry count, and access to the run's
 * address source and frame scheduler. The run is looked up at completion, not in the constructor.
 * Before that, urls() answers null and afterFrame calls its step at once.
 */
#include "app/views/books/images/book_image_state.h"

#include "app/providers/book/book_image_urls_provider.h"
#include "app/services/book/book_image_urls.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString bookImageStateTag = QStringLiteral("[BookImageState] ");

} // namespace

BookImageState::BookImageState(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void BookImageState::setBookId(const QString &bookId)
{
    async::guard(bookImageStateTag, [&] {
        if (bookId == m_bookId)
            return;
        m_bookId = bookId;
        Q_EMIT bookIdChanged();
        bookReplaced();
    });
}

void BookImageState::componentComplete()
{
    QQuickItem::componentComplete();
    async::guard(bookImageStateTag, [&] {
        m_run = state::containerServing(this);
        if (m_run)
            m_frames = m_run->read(frameSchedulerProvider)->get();
    });
}

void BookImageState::afterFrame(std::function<void()> step)
{
    // m_frames is a raw pointer read from the run, so it is used only while the QPointer to the
    // run still holds.
    if (!m_frames || !m_run) {
        step();
        return;
    }
    // The scheduler drops the step once this item is gone.
    m_frames->afterNextFrame(this, std::move(step));
}

std::shared_ptr<BookUrlSource> BookImageState::urls() const
{
    if (!m_run || m_bookId.isEmpty())
        return nullptr;
    return m_run->read(bookImageUrlsProvider)->get()->sourceOf(m_bookId);
}

void BookImageState::bumpRetry()
{
    ++m_retry;
    Q_EMIT retryChanged();
}

} // namespace tavoni
