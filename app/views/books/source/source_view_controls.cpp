/*
 * Turns a book's shared view state and its manifest into the values the overlay binds to, and
 * turns buttons, picks and keys into navigator calls or signals. attach fetches the navigator and
 * starts listening; listenLecture picks the listeners, connectAll ties their signals to rebuild,
 * and rebuild refreshes the chapter list and announces the change. The return target and the
 * drawer's open flag are read live from the view state, while the chapters and the two latches are
 * kept here. Scrolling and zooming are left to whoever receives pageChosen and zoomKey.
 */
#include "app/views/books/source/source_view_controls.h"

#include "app/navigation/front_route.h"
#include "app/providers/book/book_nav_notifier.h"
#include "app/providers/book/book_view_provider.h"
#include "app/views/books/source/source_pages_layout.h"
#include "platform/async/guard.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

namespace tavoni {

namespace {

const QString sourceViewControlsTag = QStringLiteral("[BookSourceControls] ");

} // namespace

std::optional<int> bookTocPage(const QList<BookChapter> &chapters, int chapterNo, int sectionIndex)
{
    // Matched by number, not by position, so gaps in the numbering do no harm; of two chapters
    // with one number the first wins.
    const auto chapter = std::find_if(
        chapters.begin(), chapters.end(), [chapterNo](const BookChapter &each) { return each.chapterNo == chapterNo; });
    if (chapter == chapters.end())
        return std::nullopt;
    if (sectionIndex < 0)
        return chapter->firstPage;
    // With three sections, 0 to 2 are valid and 3 gives none instead of reading past the end.
    if (sectionIndex >= chapter->sections.size())
        return std::nullopt;
    return chapter->sections[sectionIndex].firstPage;
}

// A filter on the application object sees the events of all objects in the main thread, so
// eventFilter has to turn most of them away cheaply. Qt removes the filter when this object is
// destroyed.
SourceViewControls::SourceViewControls(QObject *parent)
    : ReadingTabController(ListUse::none, parent)
{
    // The zoom keys are the pages' own wherever the focus is, as long as the pages are in front.
    QCoreApplication::instance()->installEventFilter(this);
}

SourceViewControls::~SourceViewControls()
{
    // QObject would cut these only after the members are gone; a signal in between would run
    // rebuild on destroyed members.
    dropConnections();
}

void SourceViewControls::setWideReading(bool wide)
{
    if (wide == m_wideReading)
        return;
    m_wideReading = wide;
    Q_EMIT shownChanged();
}

void SourceViewControls::setWideOpen(bool open)
{
    if (open == m_wideOpen)
        return;
    m_wideOpen = open;
    // returnShown depends on this flag, so its readers have to be told as well.
    Q_EMIT shownChanged();
}

std::optional<BookReturnTarget> SourceViewControls::target() const
{
    return m_view ? m_view->state().visit.returnTo : std::nullopt;
}

bool SourceViewControls::returnShown() const
{
    const std::optional<BookReturnTarget> to = target();
    // Back to the chat is no way back while the open side pane shows the chat already.
    return to && !(to->onStudy && !to->leavesScreen && m_wideOpen);
}

QString SourceViewControls::returnText() const
{
    const std::optional<BookReturnTarget> to = target();
    return to ? to->buttonText() : QString();
}

bool SourceViewControls::tocOpen() const
{
    // The tab is checked too because the key points tab reads the same tocOpen flag; without it,
    // contents opened there would open this drawer as well.
    return m_view && m_view->state().tocOpen && m_view->state().readTab == BookReadTab::source;
}

bool SourceViewControls::pagesInFront() const
{
    if (!m_tab || !m_tab->isVisible() || !isFrontRoute(m_tab) || !m_view)
        return false;
    const BookScreenState &state = m_view->state();
    // Inside the wide column the chat does not cover the pages, so onStudy counts only outside it.
    return state.readTab == BookReadTab::source && (m_wideReading || !state.onStudy);
}

void SourceViewControls::attach(state::Container &run)
{
    m_nav = run.read(bookNavProvider);
    listenLecture();
}

void SourceViewControls::lectureReplaced()
{
    // rebuild keeps known chapters while a manifest loads and never lowers either flag, so the
    // previous book's leftovers have to be cleared here.
    m_hasChapters = false;
    m_tocBuilt = false;
    m_chapters.setChapters({});
}

void SourceViewControls::listenLecture()
{
    const bool listening = m_run && !m_lectureId.isEmpty();
    // Without a container or a book id both listeners become empty; connectAll still runs, so the
    // old connections are cut and readers see no target.
    m_view = listening ? lectureListener(bookViewProvider) : state::Listener<BookViewNotifier> {};
    m_manifest = listening ? lectureListener(bookManifestProvider) : state::Listener<BookManifestLoad> {};
    connectAll();
}

void SourceViewControls::connectAll()
{
    // Old connections go first, or a second run would rebuild twice for each change.
    dropConnections();
    const auto rebuilding = async::guarded(sourceViewControlsTag, this, &SourceViewControls::rebuild);
    if (BookViewNotifier *view = m_view.get()) {
        keep(connect(view, &BookViewNotifier::viewChanged, this, rebuilding));
        keep(connect(view, &BookViewNotifier::returnToChanged, this, rebuilding));
    }
    if (BookManifestLoad *manifest = m_manifest.get())
        keep(connect(manifest, &LoadState::changed, this, rebuilding));
    // The state may have been there before the connections were made, and then no signal would
    // report it.
    rebuild();
}

void SourceViewControls::rebuild()
{
    const BookManifestLoad *manifest = m_manifest.get();
    // Chapters once known stay while the manifest loads again.
    if (manifest && !manifest->loading() && manifest->value()) {
        // This runs on view changes too; the model ignores an equal list, so its rows stay
        // untouched then.
        m_chapters.setChapters(manifest->value()->chapters);
        if (!m_hasChapters) {
            m_hasChapters = true;
            Q_EMIT chaptersChanged();
        }
    }
    // Latched before the signal, so a reader that sees the drawer open also finds its panel due to
    // be built.
    m_tocBuilt = m_tocBuilt || tocOpen();
    Q_EMIT shownChanged();
}

void SourceViewControls::goBack()
{
    async::guard(sourceViewControlsTag, [&] {
        // Held as a copy, because leavesScreen is still needed after the navigator call, whatever
        // that does to the state.
        const std::optional<BookReturnTarget> to = target();
        if (!m_nav || !to)
            return;
        m_nav->goBack(m_lectureId);
        if (!to->leavesScreen)
            return;
        // Only the book's own page leaves, and only while it is the top one.
        router::RoutePage *page = routePageOf(m_tab);
        if (page && page->isCurrent() && page->router())
            page->router()->popOrGoHome();
    });
}

void SourceViewControls::closeToc()
{
    async::guard(sourceViewControlsTag, [&] {
        if (m_nav)
            m_nav->closeToc(m_lectureId);
    });
}

void SourceViewControls::pickToc(int chapterNo, int sectionIndex)
{
    async::guard(sourceViewControlsTag, [&] {
        // A pick that leads to no page leaves the drawer open and sends no signal.
        const std::optional<int> page = bookTocPage(m_chapters.chapters(), chapterNo, sectionIndex);
        if (!page)
            return;
        if (m_nav)
            m_nav->closeToc(m_lectureId);
        Q_EMIT pageChosen(*page);
    });
}

bool SourceViewControls::eventFilter(QObject *watched, QEvent *event)
{
    // Qt Quick hands a key to the window first and then to the focused item, so matching the
    // window alone handles each press once and before the item gets it.
    if (event->type() != QEvent::KeyPress || !m_layout || !m_tab || watched != m_tab->window())
        return false;
    return async::guard(sourceViewControlsTag, [&] {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QVariant zoom = m_layout->keyZoom(key->key(), int(key->modifiers()));
        // Returning false lets the key travel on to the focused item; returning true below
        // consumes it.
        if (!zoom.isValid() || !pagesInFront())
            return false;
        Q_EMIT zoomKey(zoom.toDouble());
        return true;
    });
}

} // namespace tavoni
