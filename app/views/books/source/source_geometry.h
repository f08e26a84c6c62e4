#pragma once

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <vector>

namespace tavoni {

/// The vertical layout of every page of a book's source pages for one view size and page width: pages one under the
/// other, 8 apart and 8 from the ends, each as tall as its width over its aspect. Every page's extent is known up
/// front, so the list never measures a page and any page is a direct jump away.
class SourceGeometry
{
public:
    static constexpr double gap = 8;

    SourceGeometry() = default;
    /// `aspectOf` gives the width ÷ height of a 1-based page.
    SourceGeometry(QSizeF viewport, double pageWidth, int pageCount, const std::function<double(int)> &aspectOf);

    QSizeF viewport() const { return m_viewport; }
    double pageWidth() const { return m_pageWidth; }
    int pageCount() const { return m_pageCount; }
    /// The view's width, or the page column with 8 either side when wider.
    double contentWidth() const { return m_contentWidth; }
    /// `pageCount` + 1 edges: the top of each page by index, then the bottom of the last.
    const std::vector<double> &tops() const { return m_tops; }
    double totalHeight() const { return m_tops.back() + gap; }
    double maxScroll() const;
    double maxScrollX() const;

    /// The bottom edge of page index `index` (0-based).
    double bottomOf(int index) const;
    /// From page index `index`'s top to the next page's top (the last page: to its bottom).
    double spanOf(int index) const;
    /// The last page index whose top is at or above `y`; 0 when none is, and for a book without pages.
    int indexAt(double y) const;
    /// The offset that shows 1-based `page` with 8 above it; 0 for a book without pages.
    double offsetOfPage(int page) const;
    /// The 1-based page that shows most at offset `y`. `currentPage` stays unless another shows more than half a
    /// pixel more, so the badge does not flicker between two pages sharing the view; earlier pages win ties.
    int mostVisible(int currentPage, double y) const;

private:
    double visibleHeight(int index, double y) const;

    QSizeF m_viewport;
    double m_pageWidth = 0;
    int m_pageCount = 0;
    double m_contentWidth = 0;
    std::vector<double> m_tops { gap };
};

/// The page width at zoom 1.0 for a view of `viewport`. The wide layout fits a page of `fitAspect` into the view's
/// height and a centred column at most 804 wide; the narrow one spans the view.
double sourceBaseWidth(QSizeF viewport, bool wide, double fitAspect);

/// The vertical offset in `next` that keeps the point `anchorY` below the top of the view at the same fraction of
/// the same page as at offset `y` in `last`, within `next`'s scroll range.
double anchoredOffsetY(const SourceGeometry &last, const SourceGeometry &next, double y, double anchorY);
/// The horizontal offset in `next` that keeps the point `anchorX` from the view's left at the same fraction of the
/// page column as at offset `x` in `last`, within `next`'s scroll range.
double anchoredOffsetX(const SourceGeometry &last, const SourceGeometry &next, double x, double anchorX);

} // namespace tavoni
