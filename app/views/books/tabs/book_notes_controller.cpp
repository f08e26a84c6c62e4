/*
 * Runs the notes tab from three listeners on the current book: its manifest, its view state and
 * its page table. Attaching makes the placer and reads the navigation, then subscribes; changes
 * flow into rebuild, which derives the body and the page flags, or into updateLinks. Opening
 * chapters, contents picks and PDF pages go to the navigation notifier instead of setting those
 * flags here. A chapter jump found in the view state is remembered by its nonce, placed after a
 * frame and then reported as consumed.
 */
#include "app/views/books/tabs/book_notes_controller.h"

#include "app/providers/book/book_actions.h"
#include "app/providers/book/book_nav_notifier.h"
#include "app/shell/error_presenter.h"
#include "app/views/books/tabs/book_links.h"
#include "app/views/books/tabs/book_notes_logic.h"
#include "app/views/detail/tabs/reading_list.h"
#include "app/views/detail/tabs/reading_tab_list.h"
#include "app/views/detail/tabs/subtopic_flash_state.h"
#include "app/widgets/markdown/book_page_links.h"
#include "app/widgets/scroll/arrival_placer.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

const QString bookNotesControllerTag = QStringLiteral("[BookNotes] ");

// The arguments are taken by value so that they outlive the caller while the coroutine is
// suspended. `screen` is a QPointer, which turns null if the tab is destroyed during the wait.
QCoro::Task<void> retryAndTell(QPointer<state::Container> run, QString bookId, int chapterNo, QPointer<QObject> screen)
{
    QCoro::Task<bool> asking = retryBookChapter(run, std::move(bookId), chapterNo);
    const bool accepted = co_await std::move(asking);
    // Told only while the tab is still there.
    if (!screen)
        co_return;
    if (accepted)
        ErrorPresenter::showSuccess(screen, QStringLiteral("다시 정리를 시작했어요"));
    else
        ErrorPresenter::show(screen, QStringLiteral("다시 정리를 시작하지 못했어요. 잠시 뒤 다시 눌러 주세요."));
}

} // namespace

BookNotesController::BookNotesController(QObject *parent)
    : ReadingTabController(ListUse::own, parent)
    , m_flash(new SubtopicFlashState(this))
    , m_poll([this] {
        if (m_run && !m_lectureId.isEmpty())
            m_run->invalidate(bookManifestProvider, m_lectureId);
    })
{
}

BookNotesController::~BookNotesController()
{
    // Disconnected first, so that no change signal starts a rebuild while the flash and the placer
    // are being disposed of.
    dropConnections();
    m_flash->dispose();
    if (m_placer)
        m_placer->dispose();
}

void BookNotesController::attach(state::Container &run)
{
    // The placer and `m_nav` are set before listening, because listenLecture ends in a rebuild
    // that may already find a jump, and doJump needs both.
    m_placer = new ArrivalPlacer(anchorRegistry(), readingList()->frames(), m_tab, this);
    m_nav = run.read(bookNavProvider);
    listenLecture();
}

void BookNotesController::lectureReplaced()
{
    // The nonce belongs to the old book: kept, it would swallow a jump of the new book that
    // carries the same number. Clearing `m_hasList` makes rebuild go back to loading instead of
    // presenting the old chapters as the new book's.
    m_actedNonce.reset();
    m_hasList = false;
    m_poll.sync(false);
}

void BookNotesController::listenLecture()
{
    if (!m_run || m_lectureId.isEmpty()) {
        m_manifest = {};
        m_view = {};
        m_pages = {};
        // Still called without a book: it drops the old connections and lets rebuild derive the
        // flags from a default view state.
        connectAll();
        return;
    }
    m_manifest = lectureListener(bookManifestProvider);
    m_view = lectureListener(bookViewProvider);
    m_pages = lectureListener(bookPagesProvider);
    connectAll();
}

void BookNotesController::connectAll()
{
    // Without this, a second call would leave the earlier connections in place beside the new
    // ones, and one change would rebuild more than once.
    dropConnections();
    const auto rebuilding = async::guarded(bookNotesControllerTag, this, &BookNotesController::rebuild);
    if (BookManifestLoad *manifest = m_manifest.get())
        keep(connect(manifest, &LoadState::changed, this, rebuilding));
    if (BookViewNotifier *view = m_view.get()) {
        keep(connect(view, &BookViewNotifier::viewChanged, this, rebuilding));
        keep(connect(view, &BookViewNotifier::chaptersChanged, this, rebuilding));
        keep(connect(view, &BookViewNotifier::chapterJumpChanged, this, rebuilding));
    }
    if (BookPagesNotifier *pages = m_pages.get())
        keep(connect(pages, &BookPagesNotifier::tableChanged, this,
            async::guarded(bookNotesControllerTag, this, &BookNotesController::updateLinks)));
    // The signals tell only of later changes, so what the listeners already hold is applied here.
    updateLinks();
    rebuild();
}

void BookNotesController::rebuild()
{
    const BookManifestLoad *manifest = m_manifest.get();
    // The chapters stay on screen while the manifest loads again, and after a reload failed.
    if (manifest && !manifest->loading() && manifest->value()) {
        m_chapters.setChapters(manifest->value()->chapters);
        m_hasList = true;
        // Raised on each rebuild that finds a loaded manifest, even when just the view changed, so
        // readers of `chapterData` may ask again without a real difference.
        ++m_revision;
        Q_EMIT chaptersChanged();
    }
    BookNotesBody body = BookNotesBody::loading;
    // A list once received outranks a failure, so the failed body appears only when no list has
    // come for this book.
    if (m_hasList)
        body = chapters().isEmpty() ? BookNotesBody::empty : BookNotesBody::chapters;
    else if (manifest && manifest->failed())
        body = BookNotesBody::failed;
    if (body != m_body) {
        m_body = body;
        Q_EMIT bodyChanged();
    }
    // A jump that arrives before the chapters is left unconsumed in the view state, and the
    // rebuild that first has a list takes it.
    if (body == BookNotesBody::chapters) {
        m_poll.sync(anyBookChapterRetrying(chapters()));
        takeJump();
    }

    const BookViewNotifier *view = m_view.get();
    const BookScreenState state = view ? view->state() : BookScreenState {};
    m_tocOpen = state.tocOpen;
    m_tocBuilt = m_tocBuilt || m_tocOpen;
    // Looked up after the new chapters are set, so the row fits the current list. A chapter
    // missing from it gives -1, which also keeps `m_pageOpen` false even if the visit names an
    // open chapter.
    m_shownIndex = state.visit.shownChapter ? m_chapters.indexOf(*state.visit.shownChapter) : -1;
    m_pageOpen = state.visit.openChapter.has_value() && m_shownIndex >= 0;
    m_slides = m_pageOpen && state.readTab == BookReadTab::notes;
    Q_EMIT viewChanged();
}

void BookNotesController::takeJump()
{
    const BookViewNotifier *view = m_view.get();
    if (!view || !view->state().visit.chapterJump)
        return;
    // Copied, because the view state may have changed by the time the frame callback runs.
    const BookChapterJump jump = *view->state().visit.chapterJump;
    if (m_actedNonce == jump.nonce)
        return;
    // Remembered now, so a rebuild before the frame does not act on it twice.
    m_actedNonce = jump.nonce;
    // Put off by a frame because rebuild calls this before it updates the shown row and emits
    // viewChanged; placing at once would run ahead of the page the jump leads to.
    readingList()->frames()->afterNextFrame(
        m_tab, async::guarded(bookNotesControllerTag, [this, jump] { doJump(jump); }));
}

void BookNotesController::doJump(const BookChapterJump &jump)
{
    // For chapter 3, heading index 0 gives the anchor "3#0" and no index gives "3#head". Only a
    // section jump flashes on arrival; for the chapter's top `arrived` stays empty.
    if (m_chapters.indexOf(jump.chapter) >= 0 && m_placer) {
        const QString anchor
            = jump.headingIndex ? bookSectionKey(jump.chapter, *jump.headingIndex) : bookChapterHeadKey(jump.chapter);
        std::function<void()> arrived;
        if (jump.headingIndex)
            arrived = [this, anchor] { m_flash->trigger(anchor, SubtopicFlashKind::arrival); };
        m_placer->place(anchor, std::move(arrived));
    }
    // Consumed even when the chapter is not in the list or there is no placer, so that a jump that
    // cannot be placed does not stay pending.
    if (m_nav)
        m_nav->consumeChapterJump(m_lectureId, jump.nonce);
}

void BookNotesController::updateLinks()
{
    if (!m_pages)
        return;
    // The tables are swapped inside the existing objects, since callers of linksFor may still hold
    // these pointers.
    for (BookPageLinks *links : std::as_const(m_links))
        links->setTable(m_pages->table());
}

QString BookNotesController::titleOf(int chapterNo) const
{
    const int index = m_chapters.indexOf(chapterNo);
    return index >= 0 ? chapters()[index].title : QString();
}

// Neighbours go by position in the list, not by number: in a list of 1, 2, 5, chapter 2 has 1
// before it and 5 after it. For an unknown number the result comes back without the neighbour
// keys.
QVariantMap BookNotesController::chapterData(int chapterNo) const
{
    return async::guard(bookNotesControllerTag, [&] {
        const int index = m_chapters.indexOf(chapterNo);
        QVariantMap data = m_chapters.row(index);
        if (index < 0)
            return data;
        const BookChapter *previous = index > 0 ? &chapters()[index - 1] : nullptr;
        const BookChapter *next = index + 1 < chapters().size() ? &chapters()[index + 1] : nullptr;
        data.insert(QStringLiteral("previousNo"), previous ? previous->chapterNo : 0);
        data.insert(QStringLiteral("previousTitle"), previous ? previous->title : QString());
        data.insert(QStringLiteral("nextNo"), next ? next->chapterNo : 0);
        data.insert(QStringLiteral("nextTitle"), next ? next->title : QString());
        data.insert(QStringLiteral("hasPrevious"), previous != nullptr);
        data.insert(QStringLiteral("hasNext"), next != nullptr);
        return data;
    });
}

// Made on the first request for a chapter and reused afterwards, with the controller as parent.
// The callback keeps just the chapter number, so the title to return to is looked up when a page
// is opened.
BookPageLinks *BookNotesController::linksFor(int chapterNo)
{
    return async::guard(bookNotesControllerTag, [&]() -> BookPageLinks * {
        if (BookPageLinks *made = m_links.value(chapterNo))
            return made;
        BookPageLinks *links = bookLinksOf(
            m_pages ? m_pages->table() : BookPageTable {}, [this, chapterNo](int page) { openPage(page, chapterNo); },
            this);
        m_links.insert(chapterNo, links);
        return links;
    });
}

void BookNotesController::enterChapter(int chapterNo)
{
    async::guard(bookNotesControllerTag, [&] {
        if (m_nav)
            m_nav->jumpToChapter(m_lectureId, chapterNo);
    });
}

void BookNotesController::pickToc(int chapterNo, int sectionIndex)
{
    async::guard(bookNotesControllerTag, [&] {
        // Any negative index becomes nullopt, which asks for the chapter without a section.
        if (m_nav)
            m_nav->jumpToChapter(
                m_lectureId, chapterNo, sectionIndex >= 0 ? std::optional<int>(sectionIndex) : std::nullopt);
    });
}

void BookNotesController::closeToc()
{
    async::guard(bookNotesControllerTag, [&] {
        if (m_nav)
            m_nav->closeToc(m_lectureId);
    });
}

void BookNotesController::retryChapter(int chapterNo)
{
    async::guard(bookNotesControllerTag, [&] {
        // The task outlives this call and holds its own copy of the book id, so switching books
        // during the wait does not redirect the retry.
        async::spawn(
            retryAndTell(m_run, m_lectureId, chapterNo, QPointer<QObject>(m_tab.data())), bookNotesControllerTag);
    });
}

void BookNotesController::openPage(int page, int chapterNo)
{
    async::guard(bookNotesControllerTag, [&] {
        if (!m_nav)
            return;
        BookReturnTarget target;
        // Empty if the chapter is not in the list; the page opens all the same.
        target.label = titleOf(chapterNo);
        target.readTab = BookReadTab::notes;
        m_nav->openSource(m_lectureId, page, target);
    });
}

void BookNotesController::reloadManifest()
{
    async::guard(bookNotesControllerTag, [&] {
        if (m_run && !m_lectureId.isEmpty())
            m_run->invalidate(bookManifestProvider, m_lectureId);
    });
}

void BookNotesController::cancelPlacement()
{
    async::guard(bookNotesControllerTag, [&] {
        if (m_placer)
            m_placer->cancelPending();
    });
}

void BookNotesController::goToTop()
{
    async::guard(bookNotesControllerTag, [&] {
        // With a chapter page open the list is left where it is.
        if (m_pageOpen || !readingList()->mover())
            return;
        // A pending placement is dropped only if the glide reports true, so that it does not pull
        // the list away again.
        if (readingList()->mover()->glideToTop(12) && m_placer)
            m_placer->cancelPending();
    });
}

} // namespace tavoni
