#pragma once

#include "app/theme/reading_role.h"
#include "app/widgets/markdown/markdown_profile.h"

#include <array>

namespace tavoni {

/// How the tables of a kind of text are laid out.
enum class MarkdownTableMode {
    /// Columns as the text's own renderer sizes them.
    plain,
    /// The table takes the width; the first column at most a quarter of it.
    fitted,
    /// Columns as wide as their cells (each at most 240 px); the table scrolls sideways.
    scrollable,
};

/// How the bullets of a kind of text are drawn.
enum class MarkdownBulletMode {
    /// The renderer's own bullets.
    plain,
    /// Filled at the top level, hollow when nested, with the kind's gap below every item.
    depthAware,
    /// Filled bullets sized to the item's text, as chat answers draw them.
    chat,
};

/// The drawing decisions of one kind of text, made once per distinct `MarkdownProfile`.
struct MarkdownParts
{
    /// Level-2 headings carry the accent bar; level-3 ones may be hidden.
    bool ownHeadings = false;
    MarkdownBulletMode bullets = MarkdownBulletMode::plain;
    /// Numbered items hang beside a "n." marker of their own.
    bool ownNumbers = false;
    /// A block whose source starts with two or more spaces hangs 16 to 20 px in.
    bool indentSafe = false;
    MarkdownTableMode tables = MarkdownTableMode::plain;
    /// Space below every bulleted item, in logical pixels.
    double bulletGap = 0;
    /// The reading role of heading levels 1 to 6.
    std::array<ReadingRole, 6> headingRoles {};
};

/// The parts of `profile`, built on first use and shared by every equal profile for the rest of the run.
const MarkdownParts &markdownParts(const MarkdownProfile &profile);

} // namespace tavoni
