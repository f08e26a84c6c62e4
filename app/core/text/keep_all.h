#pragma once

#include "app/core/text/inline_run.h"

#include <QList>
#include <QString>

#include <utility>

namespace tavoni {

/// The invisible character that keeps two characters on one line.
inline constexpr char16_t wordJoiner = 0x2060;

/// Where joiners go in `text`: ascending UTF-16 offsets, each meaning one joiner right before the code unit there,
/// between the characters of every word that holds Hangul, so that Korean breaks only at white space. Words without
/// Hangul, a bare URL from its start on and places next to an existing joiner get none. With `markdown`, code,
/// math and link targets are left alone as well.
QList<qsizetype> keepAllJoinPoints(const QString &text, bool markdown = false);

/// `text` with joiners at its join points; `text` itself when it is empty or holds no Hangul.
QString keepAll(const QString &text);
/// The same for Markdown source, with code, math and link targets untouched.
QString keepAllMarkdown(const QString &text);
/// `text` without any joiner; `text` itself when it holds none.
QString stripKeepAll(const QString &text);

/// For each line, whether it belongs to a fenced code block (the fence lines included). A fence opened inside a
/// block quote ends at the next quoted fence line or where the quote ends; an unclosed fence runs to the end.
QList<bool> markdownCodeLines(const QStringList &lines);

/// The joiners applied to a text, and the way back from an offset of the joined text to the source.
struct KeepAllPositions
{
    QList<qsizetype> points;

    /// The source offset of `joinedOffset`: an offset right after a joiner maps where the one before it does.
    qsizetype toSource(qsizetype joinedOffset) const;
};

/// `runs` with joiners inserted, as their plain text (placeholders counting one code unit) asks for them; a
/// placeholder that a joiner must precede gets a run of its own holding the joiner. `runs` unchanged and no points
/// when nothing is joined.
std::pair<KeepAllPositions, InlineRuns> keepAllSpan(const InlineRuns &runs);

} // namespace tavoni
