/*
 * Common ground for tabs built on a book's overview. Changes of the manifest, the overview, the
 * view state and the page table all lead to update, which refreshes the kept copies and the links
 * before it calls the subclass's rebuild. A subclass therefore reads current data there and needs
 * no connections of its own for these sources.
 */
#include "app/views/books/tabs/book_overview_tab_controller.h"

#include "app/providers/book/book_nav_notifier.h"
#include "app/views/books/tabs/book_links.h"
#include "app/widgets/markdown/book_page_links.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

const QString bookOverviewTabControllerTag = QStringLiteral("[BookOverviewTab] ");

} // namespace

// The links start with an empty page table, which update replaces in place. They are a child of
// this controller, so the captured `this` outlives them.
BookOverviewTabController::BookOverviewTabController(QString returnLabel, BookReadTab readTab, QObject *parent)
    : ReadingTabController(ListUse::none, parent)
    , m_returnLabel(std::move(returnLabel))
    , m_readTab(readTab)
    , m_links(bookLinksOf(
          BookPageTable {}, [this](int page) { openPage(page); }, this))
{
}

BookOverviewTabController::~BookOverviewTabController()
{
    dropConnections();
}

void BookOverviewTabController::attach(state::Container &run)
{
    m_nav = run.read(bookNavProvider);
    listenLecture();
}

void BookOverviewTabController::lectureReplaced()
{
    // update overwrites these only when a new value is there, so without the reset the old book's
    // content would stay up while the new one loads.
    m_chapters.reset();
    m_overview.reset();
}

void BookOverviewTabController::listenLecture()
{
    const bool listening = m_run && !m_lectureId.isEmpty();
    // Without a book the listeners become empty, yet connectAll still runs so that the subclass
    // rebuilds for that state.
    m_manifest = listening ? lectureListener(bookManifestProvider) : state::Listener<BookManifestLoad> {};
    m_overviewLoad = listening ? lectureListener(bookOverviewProvider) : state::Listener<BookOverviewLoad> {};
    m_view = listening ? lectureListener(bookViewProvider) : state::Listener<BookViewNotifier> {};
    m_pages = listening ? lectureListener(bookPagesProvider) : state::Listener<BookPagesNotifier> {};
    connectAll();
}

void BookOverviewTabController::connectAll()
{
    dropConnections();
    const auto updating = async::guarded(bookOverviewTabControllerTag, this, &BookOverviewTabController::update);
    if (m_manifest)
        keep(connect(m_manifest.get(), &LoadState::changed, this, updating));
    if (m_overviewLoad)
        keep(connect(m_overviewLoad.get(), &LoadState::changed, this, updating));
    if (m_view)
        keep(connect(m_view.get(), &BookViewNotifier::viewChanged, this, updating));
    if (m_pages)
        keep(connect(m_pages.get(), &BookPagesNotifier::tableChanged, this, updating));
    update();
}

void BookOverviewTabController::update()
{
    if (m_manifest && m_manifest->value())
        m_chapters = m_manifest->value()->chapters;
    // A load that has no value yet keeps the last overview on screen; only a failure without a
    // value drops it. The chapters above have no such reset and survive a failed reload.
    if (m_overviewLoad && m_overviewLoad->value())
        m_overview = *m_overviewLoad->value();
    else if (overviewFailed())
        m_overview.reset();
    if (m_pages)
        m_links->setTable(m_pages->table());
    rebuild();
}

bool BookOverviewTabController::manifestFailed() const
{
    return m_manifest && m_manifest->failed();
}

bool BookOverviewTabController::overviewFailed() const
{
    return m_overviewLoad && m_overviewLoad->failed();
}

BookScreenState BookOverviewTabController::viewState() const
{
    return m_view ? m_view->state() : BookScreenState {};
}

void BookOverviewTabController::openPage(int page)
{
    async::guard(bookOverviewTabControllerTag, [&] {
        if (!m_nav)
            return;
        BookReturnTarget target;
        target.label = m_returnLabel;
        target.readTab = m_readTab;
        // The label and tab given at construction travel along as the place to return to from the
        // PDF page.
        m_nav->openSource(m_lectureId, page, target);
    });
}

void BookOverviewTabController::reloadManifest()
{
    if (m_run && !m_lectureId.isEmpty())
        m_run->invalidate(bookManifestProvider, m_lectureId);
}

void BookOverviewTabController::reloadOverview()
{
    if (m_run && !m_lectureId.isEmpty())
        m_run->invalidate(bookOverviewProvider, m_lectureId);
}

} // namespace tavoni
