/*
 * Keeps where the reader is in each book, in two layers. BookNavNotifier remembers a view per book
 * (reading tab, study, contents) for as long as the container keeps it, while BookVisitNotifier
 * holds what belongs to one visit: the open chapter, pending jumps and the way back. The
 * navigation methods first store the view through remember() and then change the visit through
 * update(); both signal only real changes. A jump stays in the visit state until it is consumed
 * with its own nonce.
 */
#include "app/providers/book/book_nav_notifier.h"

#include "app/providers/book/book_view_provider.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"

#include <utility>

namespace tavoni {

namespace {

const QString bookNavNotifierTag = QStringLiteral("[BookVisitNotifier] ");

} // namespace

BookVisitState BookVisitNotifier::update(const BookVisitChange &change)
{
    const BookVisitState next = m_state.copyWith(change);
    if (!(next == m_state)) {
        m_state = next;
        Q_EMIT stateChanged();
    }
    return m_state;
}

bool BookVisitNotifier::claimOpened()
{
    // Reads the old flag and sets it in one step, so of several callers only the one that finds it
    // unset gets true.
    return async::guard(bookNavNotifierTag, [&]() -> bool { return !std::exchange(m_opened, true); });
}

BookNavNotifier::BookNavNotifier(state::Ref ref)
    : m_ref(std::move(ref))
{
}

BookViewState BookNavNotifier::of(const QString &bookId) const
{
    // A book without a remembered view gets the default one, and nothing is inserted.
    return m_views.value(bookId);
}

void BookNavNotifier::selectRead(const QString &bookId, BookReadTab tab)
{
    async::guard(bookNavNotifierTag, [&] {
        remember(bookId, of(bookId).copyWith(tab, false));
        userChoice(bookId);
    });
}

void BookNavNotifier::selectStudy(const QString &bookId)
{
    async::guard(bookNavNotifierTag, [&] {
        forceStudy(bookId);
        userChoice(bookId);
    });
}

// Unlike selectStudy(), this leaves the way back in place, as it does not count as the reader's
// choice.
void BookNavNotifier::forceStudy(const QString &bookId)
{
    async::guard(bookNavNotifierTag, [&] { remember(bookId, of(bookId).copyWith(std::nullopt, true)); });
}

void BookNavNotifier::openToc(const QString &bookId)
{
    async::guard(bookNavNotifierTag, [&] {
        const BookVisitNotifier *visiting = visit(bookId);
        state::Container *container = m_ref.container();
        // Without a container the key points count as available.
        const bool available
            = !container || keyPointsAvailable(container->read(bookHasKeyPointsProvider, bookId)->availability());
        // The tab on screen can differ from the remembered one, so it is worked out from the view,
        // the visit and the key points.
        const BookReadTab shown
            = bookScreenStateOf(of(bookId), visiting ? visiting->state() : BookVisitState(), available).readTab;
        // The glance tab has no contents list: opening it from there switches to notes, while from
        // source it stays on source.
        const bool hasContents = shown != BookReadTab::glance;
        remember(bookId, BookViewState(hasContents ? shown : BookReadTab::notes, false, true));
    });
}

void BookNavNotifier::closeToc(const QString &bookId)
{
    async::guard(bookNavNotifierTag, [&] { remember(bookId, of(bookId).copyWith(std::nullopt, std::nullopt, false)); });
}

void BookNavNotifier::jumpToChapter(const QString &bookId, int chapter, std::optional<int> headingIndex)
{
    remember(bookId, BookViewState(BookReadTab::notes, false, false));
    // The fresh nonce makes a second jump to the same chapter and heading differ from the first,
    // so update() still signals it.
    if (BookVisitNotifier *visiting = visit(bookId))
        visiting->update({ .chapterJump = BookChapterJump { chapter, headingIndex, visiting->nextNonce() },
            .openChapter = chapter,
            .shownChapter = chapter,
            .clearReturn = true });
}

void BookNavNotifier::closeChapter(const QString &bookId)
{
    async::guard(bookNavNotifierTag, [&] {
        if (BookVisitNotifier *visiting = visit(bookId))
            visiting->update({ .clearOpenChapter = true });
    });
}

void BookNavNotifier::openSource(const QString &bookId, int page, BookReturnTarget target)
{
    // Back to the chat, with the reading tab that was chosen beside it.
    if (target.onStudy)
        target.readTab = of(bookId).readTab();
    // Must follow the lines above, since it overwrites the remembered tab with source. A reader
    // who had notes chosen beside the chat gets notes back in goBack().
    remember(bookId, BookViewState(BookReadTab::source, false, false));
    if (BookVisitNotifier *visiting = visit(bookId))
        visiting->update({ .returnTo = target, .pageJump = BookPageJump { page, visiting->nextNonce() } });
}

void BookNavNotifier::goBack(const QString &bookId)
{
    async::guard(bookNavNotifierTag, [&] {
        BookVisitNotifier *visiting = visit(bookId);
        if (!visiting || !visiting->state().returnTo)
            return;
        // Copied, because the visit state it comes from is replaced by the update below.
        const BookReturnTarget target = *visiting->state().returnTo;
        // Leaving the screen is the source pages' own step.
        if (!target.leavesScreen)
            remember(bookId, of(bookId).copyWith(target.readTab, target.onStudy));
        // Cleared also when the target leaves the screen, so a second call finds no way back and
        // does nothing.
        visiting->update({ .clearReturn = true });
    });
}

void BookNavNotifier::consumeChapterJump(const QString &bookId, int nonce)
{
    async::guard(bookNavNotifierTag, [&] {
        BookVisitNotifier *visiting = visit(bookId);
        // A newer jump carries a higher nonce and outlives the older one's consumption.
        if (visiting && visiting->state().chapterJump && visiting->state().chapterJump->nonce == nonce)
            visiting->update({ .clearChapterJump = true });
    });
}

void BookNavNotifier::consumePageJump(const QString &bookId, int nonce)
{
    async::guard(bookNavNotifierTag, [&] {
        BookVisitNotifier *visiting = visit(bookId);
        // With page jump 5 pending, consuming 4 changes nothing and consuming 5 clears it; a
        // chapter jump is left as it is.
        if (visiting && visiting->state().pageJump && visiting->state().pageJump->nonce == nonce)
            visiting->update({ .clearPageJump = true });
    });
}

void BookNavNotifier::remember(const QString &bookId, const BookViewState &view)
{
    // The contains test lets a first view equal to the default still be stored and signalled.
    if (of(bookId) == view && m_views.contains(bookId))
        return;
    m_views.insert(bookId, view);
    Q_EMIT viewChanged(bookId);
}

// Null without a container, so callers check it. The visit is looked up on each call because it is
// AutoDispose and a later visit has another instance.
BookVisitNotifier *BookNavNotifier::visit(const QString &bookId) const
{
    state::Container *container = m_ref.container();
    return container ? container->read(bookVisitProvider, bookId) : nullptr;
}

void BookNavNotifier::userChoice(const QString &bookId)
{
    // A choice in the tab bars ends the way back.
    if (BookVisitNotifier *visiting = visit(bookId))
        visiting->update({ .clearReturn = true });
}

// Kept alive while visits are disposed: a reopened book finds its last tab again, but starts
// without an open chapter, jump or way back.
const state::Provider<BookNavNotifier> bookNavProvider { QStringLiteral("bookNav"), state::Lifetime::KeepAlive,
    [](state::Ref &ref) { return new BookNavNotifier(ref); } };

const state::Family<BookVisitNotifier, QString> bookVisitProvider { QStringLiteral("bookVisit"),
    state::Lifetime::AutoDispose, [](state::Ref &, const QString &) { return new BookVisitNotifier(); } };

} // namespace tavoni
