#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>

namespace tavoni {

/// One heading of a text as numbering, the document's blocks and its table of contents all see it.
struct ExportHeading
{
    qsizetype start = 0;
    /// From the heading's start to the end of its line, line break left out.
    QString line;
    /// "##" and its blanks for a major, "### " for a sub heading: kept in front of the number.
    qsizetype prefixLength = 0;
    bool isMajor = false;
    int major = 0;
    /// 0 for a major heading.
    int sub = 0;
};

/// The majors and sub headings of `text` outside fenced code, in text order, numbered: majors counting on from
/// `startMajor`, sub headings from 1 under each major.
QList<ExportHeading> exportHeadings(QStringView text, int startMajor);

/// Whether the headings hold more than one major: what makes a document get a table of contents. Inline, so the
/// document engine shares it without linking the app.
inline bool hasSeveralMajors(const QList<ExportHeading> &headings)
{
    return std::count_if(headings.begin(), headings.end(), [](const ExportHeading &h) { return h.isMajor; }) > 1;
}

/// The characters the exports treat as emoji: taken out of document headings, kept in front of heading numbers.
/// Inline, so the document engine shares the rule without linking the app.
constexpr bool isEmojiCodePoint(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FFFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF)
        || (c >= 0xFE00 && c <= 0xFE0F);
}

} // namespace tavoni
