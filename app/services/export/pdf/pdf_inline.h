#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace tavoni::pdf {

/// A stretch of inline text in one style.
struct InlineSpan
{
    enum class Kind { Plain, Bold, Link };
    Kind kind = Kind::Plain;
    QString text;
    /// The target of a link; only links that are safe to open become one.
    QString url;

    friend bool operator==(const InlineSpan &, const InlineSpan &) = default;
};

/// Where one inline mark lies in its line: the whole mark with its signs, and the text it shows.
struct InlineMark
{
    enum class Kind { Bold, Link, Code, Emphasis };
    Kind kind = Kind::Bold;
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype visibleStart = 0;
    qsizetype visibleEnd = 0;
    /// The target of a link as written.
    QString url;
};

/// The marks of a line of inline Markdown, in order: bold pairs, links, code spans and, in table cells only,
/// single-asterisk emphasis. The one reader of the marks, so that what is drawn and where a line may be cut agree.
QList<InlineMark> inlineMarks(QStringView text, bool tableCell = false);

/// The styled stretches of a line of inline Markdown: bold pairs, links and code spans (and, in table cells,
/// single-asterisk emphasis). Code and emphasis show their inner text plainly; a link whose target may not be opened
/// shows its text plainly.
QList<InlineSpan> inlineSpans(QStringView text, bool tableCell = false);

/// Whether a link target may become a clickable link in a document: http and https with a host, and mailto.
/// Any other scheme (file, javascript, a custom handler) would launch something on a click.
bool isOpenableLink(QStringView url);

/// The text with emphasis, bold pairs and code spans replaced by their inner text, stray "**" removed, trimmed.
QString stripInline(QStringView text);

/// The text without the characters the exports treat as emoji.
QString withoutEmoji(QStringView text);

} // namespace tavoni::pdf
