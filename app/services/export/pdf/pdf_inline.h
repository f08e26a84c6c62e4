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
