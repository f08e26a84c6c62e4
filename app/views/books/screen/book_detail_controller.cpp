/*
 * Drives the book detail screen: it picks the pane layout, exposes the book's entry to QML and
 * carries navigation between notes, pages and chat. start() does the wiring at completion, so the
 * book id has to be set by then. From there the notifiers' signals lead back here, where
 * decideLayout and followView recompute from the current state and emit only on a difference. User
 * actions go the other way, to the navigation and pane notifiers. Steps that should wait for the
 * next frame go through afterFrame.
 */
#include "app/views/books/screen/book_detail_controller.h"

#include "app/navigation/front_route.h"
#include "app/providers/book/book_data_providers.h"
#include "app/providers/book/book_entry_provider.h"
#include "app/providers/book/book_nav_notifier.h"
#include "app/providers/book/book_view_provider.h"
#include "app/providers/detail_entry/detail_task_lookup.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/providers/tab_top/tab_top_notifier.h"
#include "app/services/chat/chat_services.h"
#include "app/views/books/screen/book_pill_handler.h"
#include "app/views/books/tabs/book_links.h"
#include "app/views/detail/entry/lecture_detail_logic.h"
#include "app/widgets/frame_scheduler.h"
#include "app/widgets/markdown/book_page_links.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString bookDetailControllerTag = QStringLiteral("[BookDetail] ");

// The ids are taken by value so they stay in the coroutine frame after the spawning caller has
// returned.
QCoro::Task<void> openChat(ChatServices *chats, QString bookId, QString conversationId)
{
    auto opening = chats->openConversation(std::move(bookId), std::move(conversationId));
    co_await opening;
}

} // namespace

// The links start with an empty page table; followPages puts the book's own in once the run is
// known.
BookDetailController::BookDetailController(QQuickItem *parent)
    : QQuickItem(parent)
    , m_links(bookLinksOf(
          BookPageTable {}, [this](int page) { openPageFromChat(page); }, this))
{
}

BookDetailController::~BookDetailController() = default;

void BookDetailController::setBookId(const QString &bookId)
{
    async::guard(bookDetailControllerTag, [&] {
        // The book is the screen's for its whole life.
        if (bookId == m_bookId || !m_bookId.isEmpty())
            return;
        m_bookId = bookId;
        Q_EMIT inputsChanged();
    });
}

void BookDetailController::setViewportWidth(double width)
{
    async::guard(bookDetailControllerTag, [&] {
        if (width == m_viewportWidth)
            return;
        m_viewportWidth = width;
        decideLayout();
    });
}

bool BookDetailController::paneOpen() const
{
    return m_pane && !m_pane->userCollapsed();
}

void BookDetailController::componentComplete()
{
    QQuickItem::componentComplete();
    async::guard(bookDetailControllerTag, [&] { start(); });
}

void BookDetailController::start()
{
    m_run = state::containerServing(this);
    if (!m_run || m_bookId.isEmpty())
        return;
    state::Container &run = *m_run;
    m_frames = run.read(frameSchedulerProvider)->get();
    m_nav = run.read(bookNavProvider);
    m_view = run.listen(bookViewProvider, m_bookId);
    m_pane = run.listen(detailPaneProvider);
    m_tabTop = run.read(tabTopProvider);
    m_entry = run.listen(bookEntryProvider, m_bookId);
    m_pages = run.listen(bookPagesProvider, m_bookId);
    connect(m_entry.get(), &BookEntryNotifier::stateChanged, this,
        async::guarded(bookDetailControllerTag, [this] { Q_EMIT entryChanged(); }));
    connect(m_pages.get(), &BookPagesNotifier::tableChanged, this,
        async::guarded(bookDetailControllerTag, this, &BookDetailController::followPages));
    // The signals report later changes only, so the present state is pulled in once by hand here
    // and below.
    followPages();
    Q_EMIT inputsChanged();
    Q_EMIT entryChanged();
    connect(m_view.get(), &BookViewNotifier::viewChanged, this,
        async::guarded(bookDetailControllerTag, this, &BookDetailController::followView));
    connect(m_view.get(), &BookViewNotifier::chaptersChanged, this,
        async::guarded(bookDetailControllerTag, this, &BookDetailController::followView));
    connect(m_pane.get(), &DetailPaneNotifier::stateChanged, this,
        async::guarded(bookDetailControllerTag, this, &BookDetailController::decideLayout));
    // The layout is decided first, since openPaneIfStudying, which followView also reaches, tests
    // m_layout.shape.
    decideLayout();
    followView();
    afterFrame([this] { takeStart(); });
}

void BookDetailController::decideLayout()
{
    // Needs both the pane state and a width, which may arrive in either order; whichever comes
    // second gets through.
    if (!m_pane || m_viewportWidth <= 0)
        return;
    const DetailPaneState &pane = m_pane->state();
    // The previous shape is passed in along with the width, so the result can depend on where the
    // layout came from.
    const DetailLayout layout = detailLayout(true, m_shape, pane.userCollapsed, m_viewportWidth, pane.widthPx, false);
    m_shape = layout.shape;
    if (!(layout == m_layout)) {
        m_layout = layout;
        Q_EMIT layoutChanged();
    }
    openPaneIfStudying();
}

void BookDetailController::followView()
{
    const bool blocks = m_view && bookChapterOpen(m_view->state());
    if (blocks != m_blocksPop) {
        m_blocksPop = blocks;
        Q_EMIT blocksPopChanged();
    }
    openPaneIfStudying();
}

void BookDetailController::openPaneIfStudying()
{
    // The chat chosen in any way while the pane is folded unfolds it, once per fold.
    if (!m_view || !m_view->state().onStudy || m_layout.shape != DetailShape::wideCollapsed || m_paneOpenScheduled)
        return;
    // Both decideLayout and followView lead here, so the flag keeps a second unfold from being
    // queued before the first has run.
    m_paneOpenScheduled = true;
    afterFrame([this] {
        m_paneOpenScheduled = false;
        if (DetailPaneNotifier *pane = m_pane.get())
            pane->setUserCollapsed(false);
    });
}

void BookDetailController::takeStart()
{
    if (!m_nav || !m_run)
        return;
    // Both parts can apply: the chat is opened first, and a valid page is opened after it.
    if (!m_chat.isEmpty()) {
        m_nav->forceStudy(m_bookId);
        if (ChatServices *chats = m_run->read(chatServicesProvider)->get())
            async::spawn(openChat(chats, m_bookId, m_chat), bookDetailControllerTag);
    }
    bool pageOk = false;
    // toInt converts text too: "12" gives 12, while "abc" leaves pageOk false and no page is
    // opened.
    const int page = m_page.toInt(&pageOk);
    if (m_page.isValid() && !m_page.isNull() && pageOk) {
        // Opened on a page from elsewhere: going back from it leaves the screen.
        BookReturnTarget target;
        target.label = QStringLiteral("채팅");
        target.readTab = BookReadTab::notes;
        target.leavesScreen = true;
        m_nav->openSource(m_bookId, page, target);
    }
}

void BookDetailController::popBlocked()
{
    async::guard(bookDetailControllerTag, [&] {
        if (m_nav)
            m_nav->closeChapter(m_bookId);
    });
}

bool BookDetailController::paneShortcut()
{
    return async::guard(bookDetailControllerTag, [&] {
        // False tells the caller the shortcut was not used: before a layout exists, on the phone
        // shape, or when this is not the front route.
        if (!m_shape || *m_shape == DetailShape::phone || !isFrontRoute(this))
            return false;
        setPaneCollapsed(*m_shape == DetailShape::wideOpen);
        return true;
    });
}

void BookDetailController::setPaneCollapsed(bool collapsed)
{
    async::guard(bookDetailControllerTag, [&] {
        // The reading tab is selected before the fold. With onStudy still set, the fold would
        // reach openPaneIfStudying through decideLayout, which would open the pane again after the
        // next frame.
        if (collapsed && m_view && m_view->state().onStudy && m_nav)
            m_nav->selectRead(m_bookId, m_view->state().readTab);
        if (DetailPaneNotifier *pane = m_pane.get())
            pane->setUserCollapsed(collapsed);
    });
}

void BookDetailController::toggleHistory()
{
    async::guard(bookDetailControllerTag, [&] {
        // The chat list is invalidated on opening alone, so each opening asks for a fresh one;
        // closing leaves it as it is.
        if (!m_historyOpen && m_run) {
            if (ChatServices *chats = m_run->read(chatServicesProvider)->get())
                chats->invalidateLectureChats(m_bookId);
        }
        m_historyOpen = !m_historyOpen;
        // Stays true after the first toggle; closeHistory does not reset it either.
        m_historyBuilt = true;
        Q_EMIT historyChanged();
    });
}

void BookDetailController::closeHistory()
{
    async::guard(bookDetailControllerTag, [&] {
        if (!m_historyOpen)
            return;
        m_historyOpen = false;
        Q_EMIT historyChanged();
    });
}

void BookDetailController::followPages()
{
    if (m_pages)
        m_links->setTable(m_pages->table());
}

void BookDetailController::openPageFromChat(int page)
{
    async::guard(bookDetailControllerTag, [&] {
        if (!m_nav)
            return;
        // Back from the page returns to the chat, on the notes behind it.
        BookReturnTarget target;
        target.label = QStringLiteral("PDF 채팅");
        target.readTab = BookReadTab::notes;
        target.onStudy = true;
        m_nav->openSource(m_bookId, page, target);
    });
}

void BookDetailController::retryEntry()
{
    async::guard(bookDetailControllerTag, [&] {
        // Invalidates the lookup rather than m_entry, whose listener and connections stay in
        // place.
        if (m_run && !m_bookId.isEmpty())
            m_run->invalidate(detailTaskLookupProvider, m_bookId);
    });
}

BookNavNotifier *BookDetailController::nav() const
{
    return m_nav;
}

TabTopNotifier *BookDetailController::tabTop() const
{
    return m_tabTop;
}

std::optional<Lecture> BookDetailController::lecture() const
{
    return m_entry ? m_entry->state().lecture() : std::nullopt;
}

bool BookDetailController::entryLoading() const
{
    // No entry yet counts as loading, so before start() has run the screen does not claim the book
    // is missing.
    return !m_entry || m_entry->state().kind() == BookEntryKind::loading;
}

bool BookDetailController::entryUnreachable() const
{
    return m_entry && m_entry->state().kind() == BookEntryKind::unreachable;
}

bool BookDetailController::entryPresent() const
{
    // The kind alone is not enough: a present entry must also carry its lecture.
    return m_entry && m_entry->state().kind() == BookEntryKind::present && m_entry->state().lecture();
}

QString BookDetailController::title() const
{
    const std::optional<Lecture> card = lecture();
    return card ? card->title : QString();
}

QString BookDetailController::subtitle() const
{
    const std::optional<Lecture> card = lecture();
    return card ? detailSubtitle(*card) : QString();
}

QVariant BookDetailController::folderId() const
{
    const std::optional<Lecture> card = lecture();
    // Without a card or a folder the QVariant is invalid, which QML sees as undefined rather than
    // an empty string.
    return card && card->folderId ? QVariant(*card->folderId) : QVariant();
}

void BookDetailController::afterFrame(std::function<void()> action)
{
    // With no scheduler the action is dropped, not run at once. openPaneIfStudying can still count
    // on its flag being cleared, because start() reads the scheduler before it listens to the
    // view.
    if (m_frames)
        m_frames->afterNextFrame(this, std::move(action));
}

} // namespace tavoni
