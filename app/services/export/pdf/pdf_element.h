#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavoni::pdf {

/// One thing the layout places in a column: the description the measurer and the canvas both draw from, so a height
/// measured is the height drawn.
struct PdfElement
{
    enum class Kind {
        /// A paragraph, list item, heading, title or TOC line: inline Markdown text in one style.
        Text,
        /// Empty space of `gap` points.
        Gap,
        /// A grid with a bold header row.
        Table,
        /// A quote box holding `parts`, with its label line unless the box continues an earlier one.
        Box,
        /// `parts` one under the other with nothing around them: lines that must stay together.
        Stack,
    };
    enum class Role {
        Paragraph,
        ListItem,
        Title,
        Major,
        Sub,
        TocHeading,
        TocMajor,
        TocSub,
        TableCellParagraph,
        /// "n / N" under the text area.
        PageNumber,
        /// The link back to the contents above the text area.
        TocButton,
    };

    Kind kind = Kind::Text;
    Role role = Role::Paragraph;
    QString text;
    /// True for every piece of a cut run after the first: a list item's piece then has no marker.
    bool continued = false;
    /// List items: "• ", "◦ " or the number label; the nesting level sets the indent.
    QString marker;
    int level = 0;
    /// The named destination the element carries ("major_1", "toc"), or the one a TOC line links to.
    QString destination;
    /// Bold text in the key-point colour: the text sits in a key-point box.
    bool keyPointBold = false;
    /// The first line of the contents, with no space above it.
    bool firstEntry = false;
    double gap = 0;
    QStringList header;
    QList<QStringList> rows;
    QString label;
    QList<PdfElement> parts;

    /// The same element holding another piece of its text.
    PdfElement withText(const QString &piece, bool isContinued) const
    {
        PdfElement copy = *this;
        copy.text = piece;
        copy.continued = isContinued;
        return copy;
    }
};

} // namespace tavoni::pdf
