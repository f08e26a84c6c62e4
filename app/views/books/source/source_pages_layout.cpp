/*
 * Keeps one SourceGeometry in step with the view's size, the layout kind, the page count, the zoom
 * and the page aspects. Changes to these go through `relayout`, which replaces `m_geometry` and
 * then emits `geometryChanged`; the position queries read that geometry. Pinch and wheel end in
 * `zoomTo`, while `keyZoom` and `toggledZoom` only report a zoom for the caller to apply.
 * `m_currentPage` and `m_scrollY` are written by the view without a relayout and are read when an
 * aspect arrives.
 */
#include "app/views/books/source/source_pages_layout.h"

#include "app/services/book/book_image_loading.h"
#include "app/views/books/images/aspect_store.h"
#include "app/views/books/source/zoom_steps.h"
#include "platform/async/guard.h"

#include <QVariant>

#include <cmath>

namespace tavoni {

namespace {

const QString sourcePagesLayoutTag = QStringLiteral("[BookSourceLayout] ");

} // namespace

SourcePagesLayout::SourcePagesLayout(QObject *parent)
    : QObject(parent)
    , m_aspects(new AspectStore(this))
{
    connect(m_aspects, &AspectStore::aspectStored, this,
        async::guarded(sourcePagesLayoutTag, this, &SourcePagesLayout::aspectStored));
    relayout();
}

void SourcePagesLayout::setViewWidth(double width)
{
    async::guard(sourcePagesLayoutTag, [&] {
        // Writing the same value again must not rebuild every page edge or emit `geometryChanged`.
        if (width == m_viewport.width())
            return;
        m_viewport.setWidth(width);
        relayout();
    });
}

void SourcePagesLayout::setViewHeight(double height)
{
    async::guard(sourcePagesLayoutTag, [&] {
        if (height == m_viewport.height())
            return;
        m_viewport.setHeight(height);
        relayout();
    });
}

void SourcePagesLayout::setWide(bool wide)
{
    async::guard(sourcePagesLayoutTag, [&] {
        if (wide == m_wide)
            return;
        m_wide = wide;
        relayout();
    });
}

void SourcePagesLayout::setPageCount(int count)
{
    async::guard(sourcePagesLayoutTag, [&] {
        if (count == m_pageCount)
            return;
        m_pageCount = count;
        relayout();
    });
}

void SourcePagesLayout::setInitialPage(int page)
{
    async::guard(sourcePagesLayoutTag, [&] {
        if (page == m_initialPage)
            return;
        m_initialPage = page;
        relayout();
    });
}

int SourcePagesLayout::largeWidth() const
{
    // Starts from the width at zoom 1.0 and not from `m_zoom`, so zooming leaves the decode width
    // as it is.
    return bookPageDecodeWidth(sourceBaseWidth(m_viewport, m_wide, fitAspect()) * 5);
}

double SourcePagesLayout::fitAspect() const
{
    // Until `aspectStored` settles `m_fitAspect`, the fit follows the initial page, so changing
    // that page can change the width of all pages in the wide layout.
    return m_fitAspect.value_or(m_aspects->aspectOf(m_initialPage));
}

SourceGeometry SourcePagesLayout::geometryFor(double zoom) const
{
    const double width = sourceBaseWidth(m_viewport, m_wide, fitAspect()) * zoom;
    // The geometry calls this function only while it is being constructed and does not keep it, so
    // capturing `this` does not tie a copied geometry to this object.
    return SourceGeometry(m_viewport, width, m_pageCount, [this](int page) { return m_aspects->aspectOf(page); });
}

// Overwrites the old geometry, so a caller that needs it for anchoring must copy it first. The
// signal comes after the assignment so that listeners read the new positions.
void SourcePagesLayout::relayout()
{
    m_geometry = geometryFor(m_zoom);
    Q_EMIT geometryChanged();
}

double SourcePagesLayout::topOf(int index) const
{
    // An index outside the pages gives 0 here and in the two methods below, which keeps QML calls
    // from reading past the edge table.
    return async::guard(sourcePagesLayoutTag,
        [&] { return index >= 0 && index < m_geometry.pageCount() ? m_geometry.tops()[std::size_t(index)] : 0.0; });
}

double SourcePagesLayout::spanOf(int index) const
{
    return async::guard(sourcePagesLayoutTag,
        [&] { return index >= 0 && index < m_geometry.pageCount() ? m_geometry.spanOf(index) : 0.0; });
}

double SourcePagesLayout::pageHeightOf(int index) const
{
    // For tops 8, 216, 416 the first page is 208 - 8 = 200 high, while its span is 208.
    return async::guard(sourcePagesLayoutTag,
        [&] { return index >= 0 && index < m_geometry.pageCount() ? m_geometry.bottomOf(index) - topOf(index) : 0.0; });
}

int SourcePagesLayout::mostVisible(int currentPage, double y) const
{
    return async::guard(sourcePagesLayoutTag, [&] { return m_geometry.mostVisible(currentPage, y); });
}

double SourcePagesLayout::offsetOfPage(int page) const
{
    return async::guard(sourcePagesLayoutTag, [&] { return m_geometry.offsetOfPage(page); });
}

QPointF SourcePagesLayout::zoomTo(double value, QPointF anchor, QPointF offset)
{
    return async::guard(sourcePagesLayoutTag, [&] {
        const double zoom = ZoomSteps::clamped(value);
        // Compared after clamping, so a request beyond the range does nothing once the zoom is at
        // its limit.
        if (std::abs(zoom - m_zoom) < 0.0001)
            return offset;
        // A copy, since `relayout` replaces `m_geometry`. `offset` must belong to this old
        // geometry; the result belongs to the new one.
        const SourceGeometry last = m_geometry;
        m_zoom = zoom;
        relayout();
        return QPointF(anchoredOffsetX(last, m_geometry, offset.x(), anchor.x()),
            anchoredOffsetY(last, m_geometry, offset.y(), anchor.y()));
    });
}

// Changes nothing itself. An invalid QVariant tells the caller that the key is not a zoom key,
// which a plain number could not express.
QVariant SourcePagesLayout::keyZoom(int key, int modifiers) const
{
    return async::guard(sourcePagesLayoutTag, [&]() -> QVariant {
        if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
            return {};
        switch (key) {
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            return ZoomSteps::stepIn(m_zoom);
        case Qt::Key_Minus:
            return ZoomSteps::stepOut(m_zoom);
        case Qt::Key_0:
            return 1.0;
        default:
            return {};
        }
    });
}

double SourcePagesLayout::maxScrollX() const
{
    const double play = m_geometry.maxScrollX();
    return play > 0.5 ? play : 0;
}

double SourcePagesLayout::toggledZoom() const
{
    return async::guard(sourcePagesLayoutTag, [&] { return ZoomSteps::toggled(m_zoom); });
}

QVariant SourcePagesLayout::takeFirstOffset()
{
    return async::guard(sourcePagesLayoutTag, [&]() -> QVariant {
        // Calls that come too early return before `m_placed` is set, so they do not use up the
        // single opening offset.
        if (m_placed || m_pageCount < 1 || m_viewport.width() <= 0 || m_viewport.height() <= 0)
            return {};
        m_placed = true;
        return m_geometry.offsetOfPage(m_initialPage);
    });
}

void SourcePagesLayout::beginPinch(int points)
{
    // Fewer than two points also clears a base left from an earlier pinch, so `pinchTo` then
    // returns nothing.
    async::guard(
        sourcePagesLayoutTag, [&] { m_pinchBase = points >= 2 ? std::optional<double>(m_zoom) : std::nullopt; });
}

QVariant SourcePagesLayout::pinchTo(double scale, QPointF anchor, QPointF offset)
{
    return async::guard(sourcePagesLayoutTag, [&]() -> QVariant {
        if (!m_pinchBase || std::abs(scale - 1) < 0.001)
            return {};
        // `scale` counts from the start of the pinch, so it multiplies the base: from 1.5, scales
        // 1.2 and 1.4 lead to 1.8 and 2.1. Multiplying `m_zoom` would compound the steps.
        return zoomTo(*m_pinchBase * scale, anchor, offset);
    });
}

void SourcePagesLayout::endPinch()
{
    async::guard(sourcePagesLayoutTag, [&] { m_pinchBase.reset(); });
}

QPointF SourcePagesLayout::wheelZoom(double angleDelta, QPointF anchor, QPointF offset)
{
    // The exponent makes partial turns add up: two of 60 equal one of 120, 240 gives 1.44, and a
    // notch back undoes a notch forward as long as no limit was hit.
    return async::guard(
        sourcePagesLayoutTag, [&] { return zoomTo(m_zoom * std::pow(1.2, angleDelta / 120), anchor, offset); });
}

void SourcePagesLayout::aspectStored(int page)
{
    Q_UNUSED(page);
    if (!m_fitAspect) {
        // The page in view when the first real aspect came fits the wide layout from then on; a later page of
        // another shape must not resize every page.
        const std::optional<double> current = m_aspects->stored(m_currentPage);
        // The current page may not have a stored aspect yet; then the page just reported decides.
        m_fitAspect = current ? current : m_aspects->stored(page);
    }
    const SourceGeometry last = m_geometry;
    relayout();
    // Sent after `geometryChanged`, so the new scroll range is already in place when the view
    // receives the offset. Anchor 0 is the top edge of the view.
    Q_EMIT relaid(anchoredOffsetY(last, m_geometry, m_scrollY, 0));
}

} // namespace tavoni
