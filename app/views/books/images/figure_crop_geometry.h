#pragma once

#include "app/models/book/book_chapter_body.h"

#include <optional>

namespace tavoni {

/// Where a figure sits in the notes at width W: the box it takes and, for a figure without a crop of the server's,
/// how the page image is laid under that box so exactly the figure's box of the page shows.
struct FigureCropGeometry
{
    /// False for a figure too thin to show: it takes no space.
    bool shown = false;
    /// The box: W wide, this high.
    double boxHeight = 0;
    /// The page image's size and its place relative to the box (page cuts only).
    double pageWidth = 0;
    double pageHeight = 0;
    double offsetX = 0;
    double offsetY = 0;
};

/// The geometry of `figure` shown `width` wide; `pageAspect` is the page's width ÷ height as decoded, none while
/// unknown (the default page aspect then stands in). A server crop's box follows the crop's pixel size alone.
FigureCropGeometry figureCropGeometry(const BookFigure &figure, double width, std::optional<double> pageAspect);

/// The pixel width a page cut is asked for at: the page width P at the screen's pixel ratio, never above 4,096
/// px. The decoder also never goes above the image's own width, and the page is scaled to P when drawn, so a small
/// figure (P up to 100 times the view) costs no more than the page image itself.
int figurePageDecodeWidth(double pageWidth, double pixelRatio);

} // namespace tavoni
