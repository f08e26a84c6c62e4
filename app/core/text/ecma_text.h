#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace tavoni::ecma {

// The character classes of the patterns our Markdown rules are written in. Qt's own notions differ on all three:
// QRegularExpression ends lines at LF only and its "\s" leaves out U+00A0 and U+3000 (or, with Unicode classes,
// takes U+0085 and drops U+FEFF); QString::trimmed() keeps U+FEFF.

/// A character that ends a line: LF, CR, U+2028 or U+2029. "^" and "$" of a multi-line scan stop at these.
constexpr bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

/// The white space a pattern's "\s" matches: tab to carriage return, space, U+00A0, U+1680, U+2000 to U+200A,
/// U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF. U+0085 is not in it.
constexpr bool isWhiteSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0009 && u <= 0x000D) || u == 0x0020 || u == 0x00A0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A)
        || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

/// The white space trimming removes: every Unicode White_Space character (U+0085 included) and U+FEFF.
constexpr bool isTrimSpace(QChar c)
{
    return isWhiteSpace(c) || c.unicode() == 0x0085;
}

/// A space or a tab, the only blanks allowed between a heading's marks and its title.
constexpr bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

/// True where a multi-line "^" matches: at the start of the text and right after a line terminator.
bool isLineStart(QStringView text, qsizetype position);

/// Where the line holding `position` ends: the next line terminator at or after it, or the end of the text.
qsizetype lineEnd(QStringView text, qsizetype position);

/// Where the next line starts after `position`: just past the next line terminator, or -1 when no line follows.
qsizetype nextLineStart(QStringView text, qsizetype position);

/// Up to the first LF only; a CR in front of it stays with the line.
qsizetype firstLineFeed(QStringView text);

QString trimmed(QStringView text);
// Inline so the export's layout engine, a library of its own without the app's core, trims as the app does.
inline QString trimmedStart(QStringView text)
{
    qsizetype begin = 0;
    while (begin < text.size() && isTrimSpace(text[begin]))
        ++begin;
    return text.sliced(begin).toString();
}

inline QString trimmedEnd(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && isTrimSpace(text[end - 1]))
        --end;
    return text.first(end).toString();
}

bool isBlankText(QStringView text);

/// Every run of "\s" made one space, then trimmed.
QString collapsedWhiteSpace(QStringView text);

} // namespace tavoni::ecma
