#include "app/services/export/pdf/pdf_pages.h"

namespace tavoni::pdf {

namespace {

/// The page number sits just under the text area, so a full right column never runs into it.
constexpr double kPageNumberDrop = 4;
/// The link back to the contents sits this far above the text area.
constexpr double kTocButtonRise = 18;

void drawColumn(const QList<PdfElement> &column, double x, PdfMeasurer &measurer, PdfCanvas &canvas)
{
    double y = kMarginTop;
    for (const PdfElement &element : column) {
        canvas.drawElement(element, { x, y }, kColumnWidth);
        y += measurer.height(element);
    }
}

PdfElement furniture(PdfElement::Role role, const QString &text)
{
    PdfElement element;
    element.role = role;
    element.text = text;
    return element;
}

} // namespace

void drawPages(const QList<PdfPage> &pages, bool hasToc, PdfMeasurer &measurer, PdfCanvas &canvas)
{
    const qsizetype count = pages.size();
    for (qsizetype i = 0; i < count; ++i) {
        canvas.beginPage();
        drawColumn(pages[i].left, kMarginSide, measurer, canvas);
        drawColumn(pages[i].right, kMarginSide + kColumnWidth + kGutter, measurer, canvas);
        canvas.drawElement(furniture(PdfElement::Role::PageNumber, QStringLiteral("%1 / %2").arg(i + 1).arg(count)),
            { kMarginSide, kMarginTop + kColumnHeight + kPageNumberDrop }, kTextWidth);
        if (hasToc && i > 0) {
            PdfElement back = furniture(PdfElement::Role::TocButton, QStringLiteral("목차 ↑"));
            back.destination = QStringLiteral("toc");
            canvas.drawElement(back, { kMarginSide, kMarginTop - kTocButtonRise }, kTextWidth);
        }
        canvas.endPage();
    }
}

} // namespace tavoni::pdf
