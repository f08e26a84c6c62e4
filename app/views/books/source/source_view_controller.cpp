/*
 * Tracks the current page of a book and decides when the view has to scroll. `listenLecture`
 * subscribes to the book's view state, page table and page count, takes a pending jump as the
 * opening page, and `connectAll` then wires the later changes. Page changes from scrolling, jumps
 * and typed text meet in `setPage`, which also starts the prefetch. A jump is remembered by its
 * nonce, because it stays in the shared state until a frame has passed and would otherwise be
 * taken twice.
 */
#include "app/views/books/source/source_view_controller.h"

#include "app/core/text/book_page_ref.h"
#include "app/providers/book/book_actions.h"
#include "app/providers/book/book_data_providers.h"
#include "app/providers/book/book_entry_provider.h"
#include "app/providers/book/book_image_urls_provider.h"
#include "app/providers/book/book_nav_notifier.h"
#include "app/providers/book/book_view_provider.h"
#include "app/services/book/book_image_loading.h"
#include "app/services/book/book_repository.h"
#include "app/shell/error_presenter.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString sourceViewControllerTag = QStringLiteral("[BookSource] ");

} // namespace

SourceViewController::SourceViewController(QObject *parent)
    : ReadingTabController(ListUse::none, parent)
{
}

SourceViewController::~SourceViewController()
{
    // The body runs before the listener members are destroyed, so the connections go while their
    // senders are still held.
    dropConnections();
}

int SourceViewController::pageCount() const
{
    return m_count ? m_count->pageCount() : 0;
}

QString SourceViewController::pageLabel() const
{
    const std::optional<QString> label = m_pages ? m_pages->table().labelOf(m_page) : std::nullopt;
    return BookPageRef::barLabel(m_page, pageCount(), label);
}

void SourceViewController::attach(state::Container &run)
{
    m_nav = run.read(bookNavProvider);
    listenLecture();
}

// Resets what happens once per book: the next `listenLecture` may take an opening page again, and
// a nonce from the previous book cannot hide a jump in the new one.
void SourceViewController::lectureReplaced()
{
    m_initialTaken = false;
    m_lastJumpNonce.reset();
}

void SourceViewController::listenLecture()
{
    const bool listening = m_run && !m_lectureId.isEmpty();
    // Without a container or a book id the listeners become empty, which makes `pageCount` 0 and
    // leaves `connectAll` with nothing to connect.
    m_view = listening ? lectureListener(bookViewProvider) : state::Listener<BookViewNotifier> {};
    m_pages = listening ? lectureListener(bookPagesProvider) : state::Listener<BookPagesNotifier> {};
    m_count = listening ? lectureListener(bookPageCountProvider) : state::Listener<BookPageCountNotifier> {};
    if (listening)
        takeInitialJump();
    connectAll();
}

void SourceViewController::connectAll()
{
    // `connectAll` can run again for new listeners; dropping the old connections first keeps each
    // signal from being handled twice.
    dropConnections();
    // Shared by the page table and the page count, since `pageLabel` is built from both and is
    // notified by `pageChanged`.
    const auto labelling = async::guarded(sourceViewControllerTag, [this] { Q_EMIT pageChanged(); });
    if (m_view) {
        keep(connect(m_view.get(), &BookViewNotifier::pageJumpChanged, this,
            async::guarded(sourceViewControllerTag, this, &SourceViewController::takePageJump)));
    }
    if (m_pages)
        keep(connect(m_pages.get(), &BookPagesNotifier::tableChanged, this, labelling));
    if (m_count) {
        keep(connect(m_count.get(), &BookPageCountNotifier::pageCountChanged, this, labelling));
        keep(connect(
            m_count.get(), &BookPageCountNotifier::pageCountChanged, this, &SourceViewController::pageCountChanged));
    }
    // The listeners may already hold data that no later signal will report, so the properties are
    // announced and a waiting jump is checked at once.
    Q_EMIT pageCountChanged();
    Q_EMIT pageChanged();
    takePageJump();
}

void SourceViewController::takeInitialJump()
{
    if (m_initialTaken)
        return;
    m_initialTaken = true;
    const std::optional<BookPageJump> jump = m_view->state().visit.pageJump;
    m_initialPage = jump ? std::max(jump->page, 1) : 1;
    // Assigned directly and not through `setPage`: this requests no scroll and no prefetch, and
    // `connectAll` emits `pageChanged` right after.
    m_page = m_initialPage;
    Q_EMIT initialPageChanged();
    if (!jump)
        return;
    m_lastJumpNonce = jump->nonce;
    consumeAfterFrame(jump->nonce);
}

void SourceViewController::takePageJump()
{
    if (!m_view)
        return;
    const std::optional<BookPageJump> jump = m_view->state().visit.pageJump;
    if (!jump || jump->nonce == m_lastJumpNonce)
        return;
    // Recorded before scrolling, because the jump remains in the state until it is consumed and
    // further change signals may show it again.
    m_lastJumpNonce = jump->nonce;
    // A jump to page 40 of 30 lands on 30. The inner max keeps the upper bound at 1 or more, as
    // std::clamp requires, when the count is 0.
    scrollToPage(std::clamp(jump->page, 1, std::max(pageCount(), 1)));
    consumeAfterFrame(jump->nonce);
}

void SourceViewController::consumeAfterFrame(int nonce)
{
    if (!m_run)
        return;
    // Consumed only once the view has drawn the page: a tab that asks again before that would otherwise be lost.
    m_run->read(frameSchedulerProvider)
        ->get()
        ->afterNextFrame(m_tab, [self = QPointer<SourceViewController>(this), nonce] {
            async::guard(sourceViewControllerTag, [&] {
                if (self && self->m_nav)
                    self->m_nav->consumePageJump(self->m_lectureId, nonce);
            });
        });
}

void SourceViewController::followScroll(int page)
{
    async::guard(sourceViewControllerTag, [&] {
        // The view is already at this page, so no scroll is requested, and scrolling within one
        // page starts no new prefetch.
        if (page != m_page)
            setPage(page);
    });
}

void SourceViewController::scrollToPage(int page)
{
    async::guard(sourceViewControllerTag, [&] {
        // Has no check for the same page: asking for the current page again still brings the view
        // back to its top.
        setPage(page);
        Q_EMIT scrollRequested(page);
    });
}

void SourceViewController::setPage(int page)
{
    m_page = page;
    Q_EMIT pageChanged();
    prefetchAhead(page);
}

void SourceViewController::prefetchAhead(int page)
{
    if (!m_run || m_lectureId.isEmpty() || pageCount() < 1)
        return;
    BookImageStore *store = m_run->read(bookImageStoreProvider)->get();
    // The shared pointer is moved into the task, which keeps the URL source alive after this
    // method returns.
    std::shared_ptr<BookUrlSource> urls = m_run->read(bookImageUrlsProvider)->get()->sourceOf(m_lectureId);
    async::spawn(prefetchBookPagesToDisk(
                     page, m_lectureId, pageCount(), std::move(urls), *store, BookRepository::accountGuard()),
        sourceViewControllerTag);
}

void SourceViewController::jumpTyped(const QString &text)
{
    async::guard(sourceViewControllerTag, [&] { async::spawn(goTyped(text), sourceViewControllerTag); });
}

// Takes `text` by value so that the coroutine owns it; a reference could dangle once `jumpTyped`
// has returned.
QCoro::Task<void> SourceViewController::goTyped(QString text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty() || !m_run)
        co_return;
    const QPointer<SourceViewController> self(this);
    std::optional<int> page;
    bool unavailable = false;
    try {
        QCoro::Task<std::optional<int>> resolving = resolveBookPageTyped(m_run, m_lectureId, typed);
        page = co_await std::move(resolving);
    } catch (const BookPagesUnavailable &) {
        // Only noted here, because showing the error uses `this`, which must wait for the check of
        // `self` below.
        unavailable = true;
    }
    // The controller may have been destroyed during the await, so no member may be used before
    // this check.
    if (!self)
        co_return;
    if (unavailable) {
        ErrorPresenter::show(this, QStringLiteral("쪽 정보를 불러오지 못했어요."));
    } else if (!page) {
        ErrorPresenter::show(this, BookPageRef::typedLabel(typed) + QStringLiteral("는 이 PDF에 없어요"));
    } else {
        scrollToPage(*page);
    }
}

} // namespace tavoni
