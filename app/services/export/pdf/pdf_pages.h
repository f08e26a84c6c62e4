#pragma once

#include "app/services/export/pdf/pdf_canvas.h"
#include "app/services/export/pdf/pdf_layout.h"
#include "app/services/export/pdf/pdf_measurer.h"

#include <QList>

namespace tavoni::pdf {

/// Draws the laid-out pages: each column from the top of the text area, "n / N" at its bottom-right corner and,
/// when the document has contents, the link back to them ("목차 ↑") above the text area from page 2 on.
void drawPages(const QList<PdfPage> &pages, bool hasToc, PdfMeasurer &measurer, PdfCanvas &canvas);

} // namespace tavoni::pdf
