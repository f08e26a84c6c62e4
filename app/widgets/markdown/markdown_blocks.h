#pragma once

#include "app/core/text/inline_run.h"
#include "app/widgets/markdown/markdown_profile.h"

#include <QList>
#include <QString>
#include <Qt>

namespace tavoni {

/// What one drawn block of a Markdown text is.
enum class MarkdownBlockKind { paragraph, heading, bullet, numbered, code, table, rule };

/// One row of a table, every row holding the table's column count of cells.
struct MarkdownTableRow
{
    QList<InlineRuns> cells;
    bool header = false;

    bool operator==(const MarkdownTableRow &) const = default;
};

/// One block of a Markdown text, flattened for a list view: list items and quoted paragraphs are blocks of their
/// own that carry their depth.
struct MarkdownBlock
{
    MarkdownBlockKind kind = MarkdownBlockKind::paragraph;
    /// Heading level after the text's kind moved majors down; 0 for other blocks.
    int headingLevel = 0;
    /// A subheading the text's kind hides: it takes no room.
    bool hidden = false;
    /// A bullet of an item whose source line starts with two or more spaces is drawn hollow.
    bool hollow = false;
    /// The number of a numbered item.
    int number = 0;
    /// How far a block whose source line starts with two or more spaces hangs in, in logical pixels (16 to 20).
    double indent = 0;
    int quoteDepth = 0;
    int listDepth = 0;
    /// The inline text of paragraphs, headings and items.
    InlineRuns runs;
    /// The source of a code block.
    QString code;
    /// A table's column alignments and rows.
    QList<Qt::Alignment> columnAlignments;
    QList<MarkdownTableRow> rows;
};

/// The blocks of `markdown` (already prepared) as `profile` draws them. Raw HTML stays text, images show their alt
/// text, and TeX between "\(" "\)" or "\[" "\]" outside code stays as its source in a math run.
QList<MarkdownBlock> parseMarkdownBlocks(const QString &markdown, const MarkdownProfile &profile);

} // namespace tavoni
