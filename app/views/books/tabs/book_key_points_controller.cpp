/*
 * Chooses what the key points tab shows and fills the card's parts and its contents list from the
 * chapters and the overview. rebuild derives all of it from the base controller's data and signals
 * only what changed; the remaining methods pass user actions to the navigator, the scroll view or
 * the overview's reload.
 */
#include "app/views/books/tabs/book_key_points_controller.h"

#include "app/providers/book/book_nav_notifier.h"
#include "app/views/detail/tabs/tab_top_glide.h"
#include "app/widgets/scroll/scroll_anchor_registry.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString bookKeyPointsControllerTag = QStringLiteral("[BookKeyPoints] ");

} // namespace

// The registry is a child of this controller, so Qt deletes it along with it.
BookKeyPointsController::BookKeyPointsController(QObject *parent)
    : BookOverviewTabController(QStringLiteral("핵심요약"), BookReadTab::keyPoints, parent)
    , m_headings(new ScrollAnchorRegistry(this))
{
}

void BookKeyPointsController::rebuild()
{
    const bool hasChapters = chapterList().has_value();
    const bool hasOverview = overview() && overview()->has_value();
    const BookKeyPointsBody body = bookKeyPointsBody(hasChapters, !overview(), overviewFailed(), hasOverview);
    // Both values are dereferenced for the card alone, so bookKeyPointsBody may answer card only
    // when chapters and overview are present.
    const BookKeyPointsContent content
        = body == BookKeyPointsBody::card ? keyPointsContent(*chapterList(), **overview()) : BookKeyPointsContent {};
    // Taken before the contents change, so that a flip of ready() is announced even if the body
    // stays the same.
    const bool wasReady = ready();
    // A part is known by its place in the card.
    m_parts.setRows(content.parts);
    m_toc.setChapters(content.tocChapters);
    if (body != m_body || ready() != wasReady) {
        m_body = body;
        Q_EMIT bodyChanged();
    }

    const BookScreenState state = viewState();
    const bool open = state.tocOpen && state.readTab == BookReadTab::keyPoints;
    if (open != m_tocOpen) {
        m_tocOpen = open;
        // Stays true after the first opening, so closing the drawer does not discard its panel.
        m_tocBuilt = m_tocBuilt || open;
        Q_EMIT tocChanged();
    }
}

void BookKeyPointsController::openChapter(int chapterNo)
{
    async::guard(bookKeyPointsControllerTag, [&] {
        if (nav())
            nav()->jumpToChapter(m_lectureId, chapterNo);
    });
}

void BookKeyPointsController::pickToc(int chapterNo)
{
    async::guard(bookKeyPointsControllerTag, [&] {
        // The drawer closes first, even when no heading can be reached.
        if (nav())
            nav()->closeToc(m_lectureId);
        // A heading not laid out, or not in a scroll view, leaves the card where it is.
        const std::optional<ScrollAnchorGeometry> heading = m_headings->measure(chapterNo);
        if (!heading || !heading->position.flickable || heading->viewportHeight <= 0)
            return;
        TabTopGlide::glideTo(heading->position.flickable, heading->targetFor(0), this);
    });
}

void BookKeyPointsController::closeToc()
{
    async::guard(bookKeyPointsControllerTag, [&] {
        if (nav())
            nav()->closeToc(m_lectureId);
    });
}

void BookKeyPointsController::retry()
{
    async::guard(bookKeyPointsControllerTag, [&] { reloadOverview(); });
}

} // namespace tavoni
