#pragma once

#include "app/services/export/export_headings.h"
#include "app/services/export/pdf/pdf_layout.h"

#include <QList>
#include <QStringView>

#include <functional>
#include <vector>

namespace tavoni::pdf {

/// The numbered headings of a text, as the export numbers them (`exportHeadings` with no offset): handed in, so
/// the engine shares the one heading rule without linking the app.
using HeadingFinder = std::function<QList<ExportHeading>(QStringView)>;

/// The blocks of a Markdown text, line by line: gaps, titles, headings (with their named destinations when
/// `anchors`), list items, paragraphs, tables and quote groups. `keyPointBold` colours bold text as inside a
/// key-point box.
std::vector<PdfBlock> markdownBlocks(
    QStringView markdown, const HeadingFinder &headings, bool anchors, bool keyPointBold = false);

/// The table of contents: its heading (destination "toc"), a gap and one line per heading linking to it; a major
/// followed by a sub heading stays together with it.
std::vector<PdfBlock> tocBlocks(const QList<ExportHeading> &headings);

/// What the document is made of.
struct DocumentBlocks
{
    std::vector<PdfBlock> blocks;
    /// The contents were made, so later pages link back to them.
    bool hasToc = false;
};

/// The whole document: the contents and a column break when `withToc` and the text needs them, then the text's
/// blocks with destinations on.
DocumentBlocks documentBlocks(QStringView markdown, const HeadingFinder &headings, bool withToc);

} // namespace tavoni::pdf
