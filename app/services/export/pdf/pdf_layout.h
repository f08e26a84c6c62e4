#pragma once

#include "app/services/export/pdf/pdf_element.h"
#include "app/services/export/pdf/pdf_measurer.h"

#include <QList>
#include <QString>

#include <vector>

namespace tavoni::pdf {

/// One unit of the layout's input.
struct PdfBlock
{
    enum class Kind {
        /// Placed whole; a text element taller than a column is still cut as a run, so it never runs off the page.
        Element,
        /// A paragraph or list item, cut between words when taller than a column.
        TextRun,
        /// Cut between rows, its header repeated on every piece.
        Table,
        /// Parts set in boxes, continued boxes without the label.
        Quote,
        /// Ends the table of contents.
        ColumnBreak,
    };
    Kind kind = Kind::Element;
    PdfElement element;
    QString label;
    std::vector<PdfBlock> parts;

    static PdfBlock of(Kind kind, PdfElement element) { return { kind, std::move(element), {}, {} }; }
};

struct PdfPage
{
    QList<PdfElement> left;
    QList<PdfElement> right;
};

/// The blocks set into two columns of pages, in order; no page is empty.
QList<PdfPage> layoutTwoColumns(std::vector<PdfBlock> blocks, PdfMeasurer &measurer);

} // namespace tavoni::pdf
