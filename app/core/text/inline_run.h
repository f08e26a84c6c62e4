#pragma once

#include <QFlags>
#include <QList>
#include <QString>

namespace tavoni {

/// How a run of inline text is drawn.
enum class InlineStyleFlag {
    bold = 0x1,
    italic = 0x2,
    strikethrough = 0x4,
    code = 0x8,
    math = 0x10,
    /// Marked strongly (the accent at 30 %).
    highlight = 0x20,
    /// Marked lightly (the accent at 10 %).
    softHighlight = 0x40,
};
Q_DECLARE_FLAGS(InlineStyle, InlineStyleFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(InlineStyle)

/// One run of a paragraph's inline content: text in one style, or a placeholder for something drawn inline that
/// is not text (it counts as one character wherever offsets are counted).
struct InlineRun
{
    QString text;
    InlineStyle style;
    /// The target of a link; empty outside links.
    QString link;
    bool placeholder = false;

    bool operator==(const InlineRun &) const = default;
};

using InlineRuns = QList<InlineRun>;

/// The plain text of `runs`, a placeholder standing as U+FFFC.
QString plainTextOf(const InlineRuns &runs);

} // namespace tavoni
