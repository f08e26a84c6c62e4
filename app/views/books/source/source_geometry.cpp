/*
 * Turns page aspects into a table of page edges, then answers scroll questions from it. The
 * constructor fills `m_tops` in one pass and nothing changes it afterwards, so lookups by offset
 * are a binary search and lookups by page a plain index. The two anchored functions compare an old
 * and a new geometry to carry a scroll position from one to the other.
 */
#include "app/views/books/source/source_geometry.h"

#include <algorithm>

namespace tavoni {

namespace {

double clampedOffset(double offset, double maximum)
{
    // A content shorter than the view gives a range of 0 to 0, since std::clamp needs its lower
    // bound not to exceed its upper.
    return std::clamp(offset, 0.0, std::max(maximum, 0.0));
}

} // namespace

SourceGeometry::SourceGeometry(
    QSizeF viewport, double pageWidth, int pageCount, const std::function<double(int)> &aspectOf)
    : m_viewport(viewport)
    , m_pageWidth(pageWidth)
    , m_pageCount(std::max(pageCount, 0))
    , m_contentWidth(std::max(viewport.width(), pageWidth + 2 * gap))
{
    m_tops.reserve(std::size_t(m_pageCount) + 1);
    // `m_tops` already holds the first top, 8. Two pages 100 wide with aspect 0.5 add 8 + 200 + 8
    // = 216, then 216 + 200 = 416, the last bottom without a gap.
    for (int index = 0; index < m_pageCount; ++index) {
        const double next = m_tops.back() + pageWidth / aspectOf(index + 1);
        m_tops.push_back(index + 1 < m_pageCount ? next + gap : next);
    }
}

double SourceGeometry::maxScroll() const
{
    return std::max(totalHeight() - m_viewport.height(), 0.0);
}

double SourceGeometry::maxScrollX() const
{
    return std::max(m_contentWidth - m_viewport.width(), 0.0);
}

double SourceGeometry::bottomOf(int index) const
{
    return index + 1 >= m_pageCount ? m_tops.back() : m_tops[std::size_t(index) + 1] - gap;
}

double SourceGeometry::spanOf(int index) const
{
    // Reads the edge after `index`, so `index` must lie between 0 and the page count less one.
    return m_tops[std::size_t(index) + 1] - m_tops[std::size_t(index)];
}

int SourceGeometry::indexAt(double y) const
{
    if (m_pageCount == 0)
        return 0;
    // The final bottom edge stays out of the search, so an offset below the last page still gives
    // that page. A gap counts to the page above it.
    const auto pageTops = m_tops.begin() + m_pageCount;
    const auto after = std::upper_bound(m_tops.begin(), pageTops, y);
    return after == m_tops.begin() ? 0 : int(after - m_tops.begin()) - 1;
}

double SourceGeometry::offsetOfPage(int page) const
{
    if (m_pageCount == 0)
        return 0;
    const int index = std::clamp(page - 1, 0, m_pageCount - 1);
    return clampedOffset(m_tops[std::size_t(index)] - gap, maxScroll());
}

double SourceGeometry::visibleHeight(int index, double y) const
{
    const double bottom = y + m_viewport.height();
    return std::min(bottom, bottomOf(index)) - std::max(y, m_tops[std::size_t(index)]);
}

int SourceGeometry::mostVisible(int currentPage, double y) const
{
    const double bottom = y + m_viewport.height();
    const int first = indexAt(std::max(y, 0.0));
    double best = -1;
    int bestIndex = first;
    for (int index = first; index < m_pageCount && m_tops[std::size_t(index)] < bottom; ++index) {
        const double visible = visibleHeight(index, y);
        if (visible > best + 0.5) {
            best = visible;
            bestIndex = index;
        }
    }
    if (currentPage >= 1 && currentPage <= m_pageCount && visibleHeight(currentPage - 1, y) >= best - 0.5)
        return currentPage;
    return bestIndex + 1;
}

double sourceBaseWidth(QSizeF viewport, bool wide, double fitAspect)
{
    if (!wide)
        return std::max(viewport.width(), 1.0);
    const double side = viewport.width() > 820 ? (viewport.width() - 820) / 2 : 0;
    const double available = std::max(viewport.width() - 2 * side - 16, 1.0);
    const double fitWidth = std::clamp(viewport.height() - 16, 1.0, 1e9) * fitAspect;
    return std::min(available, fitWidth);
}

double anchoredOffsetY(const SourceGeometry &last, const SourceGeometry &next, double y, double anchorY)
{
    // With tops 8, 216, 416 doubled to 8, 416, 816, offset 100 and anchor 12 give point 112,
    // halfway through the first span of 208. The new point is 8 + 204 = 212, so the offset is 200.
    const double point = y + anchorY;
    const int index = last.indexAt(point);
    // The empty check comes first because `spanOf` needs a page; the span check prevents a
    // division by zero.
    if (last.pageCount() == 0 || index >= next.pageCount() || last.spanOf(index) <= 0)
        return clampedOffset(y, next.maxScroll());
    const double fraction = (point - last.tops()[std::size_t(index)]) / last.spanOf(index);
    return clampedOffset(next.tops()[std::size_t(index)] + fraction * next.spanOf(index) - anchorY, next.maxScroll());
}

double anchoredOffsetX(const SourceGeometry &last, const SourceGeometry &next, double x, double anchorX)
{
    if (last.pageWidth() <= 0)
        return clampedOffset(x, next.maxScrollX());
    // The column is centred in the content, so its left edge moves as the zoom changes and has to
    // be taken out before the fraction is formed.
    const double lastLeft = (last.contentWidth() - last.pageWidth()) / 2;
    const double nextLeft = (next.contentWidth() - next.pageWidth()) / 2;
    const double fraction = (x + anchorX - lastLeft) / last.pageWidth();
    return clampedOffset(nextLeft + fraction * next.pageWidth() - anchorX, next.maxScrollX());
}

} // namespace tavoni
