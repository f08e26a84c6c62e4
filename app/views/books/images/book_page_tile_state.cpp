/*
 * Turns a page number, a book and two widths into the image addresses of one tile, and keeps the
 * tile's aspect and unreadable flag in step with the shared store and the book's page table. Input
 * changes emit sourcesChanged, while takeAspect and updateUnreadable pull the current value and
 * signal only on a difference. The page table is followed from completion on, and again whenever
 * the book changes.
 */
#include "app/views/books/images/book_page_tile_state.h"

#include "app/providers/book/book_data_providers.h"
#include "app/services/book/book_url_source.h"
#include "app/views/books/images/aspect_store.h"
#include "app/views/books/images/book_image_id.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <cmath>

namespace tavoni {

namespace {

const QString bookPageTileStateTag = QStringLiteral("[BookPageTile] ");

} // namespace

BookPageTileState::BookPageTileState(QQuickItem *parent)
    : BookImageState(parent)
    , m_aspect(AspectStore::defaultAspect)
{
    connect(this, &BookImageState::retryChanged, this, &BookPageTileState::sourcesChanged);
    connect(this, &BookImageState::bookIdChanged, this, &BookPageTileState::sourcesChanged);
}

BookPageTileState::~BookPageTileState()
{
    disconnect(m_pagesChanged);
}

void BookPageTileState::setPageNo(int pageNo)
{
    async::guard(bookPageTileStateTag, [&] {
        if (pageNo == m_pageNo)
            return;
        m_pageNo = pageNo;
        Q_EMIT pageNoChanged();
        Q_EMIT sourcesChanged();
        takeAspect();
        updateUnreadable();
    });
}

void BookPageTileState::setAspects(AspectStore *aspects)
{
    async::guard(bookPageTileStateTag, [&] {
        if (aspects == m_aspects)
            return;
        m_aspects = aspects;
        Q_EMIT aspectsChanged();
        takeAspect();
    });
}

void BookPageTileState::componentComplete()
{
    BookImageState::componentComplete();
    async::guard(bookPageTileStateTag, [&] { listenPages(); });
}

void BookPageTileState::bookReplaced()
{
    // Before completion the id is just stored; componentComplete makes the first subscription.
    if (isComponentComplete())
        listenPages();
}

void BookPageTileState::setSmallWidth(double width)
{
    if (width == m_smallWidth)
        return;
    m_smallWidth = width;
    Q_EMIT sourcesChanged();
}

void BookPageTileState::setLargeWidth(double width)
{
    if (width == m_largeWidth)
        return;
    m_largeWidth = width;
    Q_EMIT sourcesChanged();
}

QUrl BookPageTileState::sourceOf(const QString &kind, double width) const
{
    // The test !(width > 0) also turns away NaN, which width <= 0 would let through. Fractions
    // round up: a width of 180.2 asks for 181.
    if (bookId().isEmpty() || m_pageNo < 1 || !(width > 0))
        return {};
    return bookPageImageUrl(bookId(), m_pageNo, kind, int(std::ceil(width)), retry());
}

void BookPageTileState::reportAspect(double aspect)
{
    async::guard(bookPageTileStateTag, [&] {
        if (!m_aspects || !m_aspects->report(m_pageNo, aspect))
            return;
        afterFrame([this] {
            takeAspect();
            Q_EMIT aspectStored();
        });
    });
}

void BookPageTileState::retryImage()
{
    async::guard(bookPageTileStateTag, [&] {
        // Failed addresses are cleared before the count goes up, because bumpRetry emits
        // retryChanged and with it sourcesChanged, on which the images may ask for their addresses
        // straight away.
        if (const std::shared_ptr<BookUrlSource> source = urls())
            source->pages().clearFailed(m_pageNo);
        bumpRetry();
    });
}

void BookPageTileState::listenPages()
{
    // The callback below can bring the container back into this method, so the old connection goes
    // first; otherwise updateUnreadable could end up connected once per round.
    disconnect(m_pagesChanged);
    m_pages = {};
    state::Container *run = state::containerServing(this);
    if (run && !bookId().isEmpty()) {
        m_pages = run->listen(bookPagesProvider, bookId(), [this] { listenPages(); });
        m_pagesChanged = connect(m_pages.get(), &BookPagesNotifier::tableChanged, this,
            async::guarded(bookPageTileStateTag, this, &BookPageTileState::updateUnreadable));
    }
    // Without a run or a book m_pages stays empty, and this call resets unreadable to false.
    updateUnreadable();
}

void BookPageTileState::takeAspect()
{
    const double aspect = m_aspects ? m_aspects->aspectOf(m_pageNo) : AspectStore::defaultAspect;
    if (aspect == m_aspect)
        return;
    m_aspect = aspect;
    Q_EMIT aspectChanged();
}

void BookPageTileState::updateUnreadable()
{
    const bool unreadable = m_pages && m_pages->table().isUnreadable(m_pageNo);
    if (unreadable == m_unreadable)
        return;
    m_unreadable = unreadable;
    Q_EMIT unreadableChanged();
}

} // namespace tavoni
