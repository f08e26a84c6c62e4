#pragma once

#include <QString>

#include <optional>

namespace tavoni {

struct BookPageTable;

/// Heading lines without emoji: the marks, one space and the title, emoji removed and trimmed.
QString stripHeadingEmoji(const QString &markdown);

/// Every blank line right after a "### " subheading removed (outside fenced code). With
/// `dropLeadingSubheading`, a subheading that opens the text vanishes with the blank lines before it.
QString tightenAfterSubheadings(const QString &markdown, bool dropLeadingSubheading);

/// Page mentions of a book's text turned into links to those pages, labelled with the printed page labels;
/// code is left alone. The text unchanged while the labels are unknown.
QString linkifyBookPages(const QString &markdown, const BookPageTable &pages);

/// The PDF page a book page link leads to; none for other links.
std::optional<int> bookPageFromLink(const QString &link);

/// A heading's text as a clean title: no leading marks, no "**", no emoji, single spaces.
QString displayTitle(const QString &headingText);

/// `text` without emoji, with runs of white space made one space, trimmed.
QString stripTitleEmoji(const QString &text);

} // namespace tavoni
