/*
 * Counts heading-like lines in a note and refuses an edit whose result holds too many.
 */
#include "app/views/detail/note_edit/block_heading_lines.h"

#include "app/core/text/ecma_text.h"

namespace tavoni {

int BlockHeadingLines::count(const QString &text)
{
    int lines = 0;
    for (qsizetype start = 0; start >= 0; start = ecma::nextLineStart(text, start)) {
        const QStringView line = QStringView(text).sliced(start);
        // The view runs on to the end of the text, so the size check only guards `line[2]`. "##
        // a", "### b" and "#### c" on three lines count as 2.
        const bool major = line.size() >= 3 && line.startsWith(u"##") && (line[2] == u' ' || line[2] == u'\t');
        if (major || line.startsWith(u"### "))
            ++lines;
    }
    return lines;
}

void BlockHeadingLines::setAllowed(int allowed)
{
    if (allowed == m_allowed)
        return;
    m_allowed = allowed;
    Q_EMIT allowedChanged();
}

TextEditValue BlockHeadingLines::formatEditUpdate(const TextEditValue &old, const TextEditValue &updated) const
{
    // Only the total matters: with `allowed` 1, rewording the one heading passes.
    if (count(updated.text) <= m_allowed)
        return updated;
    Q_EMIT refused();
    return old;
}

} // namespace tavoni
