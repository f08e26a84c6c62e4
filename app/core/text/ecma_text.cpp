/*
 * Scans text by the character classes of the header, working on views and plain offsets without
 * keeping state; the functions that return a string build a new one.
 */
#include "app/core/text/ecma_text.h"

namespace tavoni::ecma {

bool isLineStart(QStringView text, qsizetype position)
{
    return position == 0 || (position <= text.size() && isLineTerminator(text[position - 1]));
}

qsizetype lineEnd(QStringView text, qsizetype position)
{
    while (position < text.size() && !isLineTerminator(text[position]))
        ++position;
    return position;
}

qsizetype nextLineStart(QStringView text, qsizetype position)
{
    const qsizetype end = lineEnd(text, position);
    // A final terminator still opens an empty last line, so "a\n" gives 2 from position 0, while
    // "a" gives -1.
    return end < text.size() ? end + 1 : -1;
}

qsizetype firstLineFeed(QStringView text)
{
    return text.indexOf(u'\n');
}

QString trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimSpace(text[begin]))
        ++begin;
    while (end > begin && isTrimSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

bool isBlankText(QStringView text)
{
    for (const QChar c : text) {
        if (!isTrimSpace(c))
            return false;
    }
    // Empty text counts as blank.
    return true;
}

QString collapsedWhiteSpace(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (isWhiteSpace(c)) {
            if (!inRun)
                out += u' ';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    // A run at either end has become one space by now, and trimming takes that away too.
    return trimmed(out);
}

} // namespace tavoni::ecma
