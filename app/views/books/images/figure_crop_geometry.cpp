/*
 * Computes how a figure is cut out of its page image, and how many pixels wide that page image
 * should be decoded.
 */
#include "app/views/books/images/figure_crop_geometry.h"

#include "app/views/books/images/aspect_store.h"

#include <algorithm>
#include <cmath>

namespace tavoni {

namespace {

constexpr int widestPageCut = 4096;

} // namespace

FigureCropGeometry figureCropGeometry(const BookFigure &figure, double width, std::optional<double> pageAspect)
{
    FigureCropGeometry geometry;
    if (!figure.isCroppable() || !(width > 0))
        return geometry;
    geometry.shown = true;
    if (figure.crop) {
        // A crop of 800 by 400 at width 300 gives 300 * 400 / 800 = 150.
        geometry.boxHeight = width * figure.crop->h / figure.crop->w;
        return geometry;
    }
    const double aspect = pageAspect && *pageAspect > 0 ? *pageAspect : AspectStore::defaultAspect;
    // With figure.width() 0.5, x0 0.25, width 300 and aspect 0.75, the page is 600 wide and 800
    // high, and offsetX is -150.
    geometry.pageWidth = width / figure.width();
    geometry.pageHeight = geometry.pageWidth / aspect;
    geometry.offsetX = -std::clamp(figure.x0, 0.0, 1.0) * geometry.pageWidth;
    geometry.offsetY = -std::clamp(figure.y0, 0.0, 1.0) * geometry.pageHeight;
    geometry.boxHeight = figure.height() * geometry.pageHeight;
    return geometry;
}

int figurePageDecodeWidth(double pageWidth, double pixelRatio)
{
    const double wanted = std::ceil(pageWidth * std::max(1.0, pixelRatio));
    // NaN and infinity must be caught before the cast to int, which is undefined for them.
    if (!std::isfinite(wanted) || wanted >= widestPageCut)
        return widestPageCut;
    return std::max(1, int(wanted));
}

} // namespace tavoni
