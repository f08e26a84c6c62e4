/*
 * Picks a heading's reading role from the kind of text and the level, and hashes a spec from four
 * of its values.
 */
#include "app/widgets/markdown/markdown_spec.h"

namespace tavoni {

ReadingRole MarkdownSpec::headingRole(int level) const
{
    switch (m_kind) {
    case Kind::legal:
        return level <= 1 ? ReadingRole::documentTitle
            : level == 2  ? ReadingRole::documentHeading
            : level == 3  ? ReadingRole::documentSubheading
                          : ReadingRole::documentMinorHeading;
    case Kind::help:
        return level <= 1 ? ReadingRole::helpTitle
            : level == 2  ? ReadingRole::helpHeading
            : level == 3  ? ReadingRole::helpSubheading
                          : ReadingRole::documentMinorHeading;
    case Kind::book:
    case Kind::chat:
    case Kind::note:
        break;
    }
    // Reached by book, chat and note: level 2 gives `heading`, 3 `subheading` and 5
    // `minorHeading`.
    return level <= 2 ? ReadingRole::heading : level == 3 ? ReadingRole::subheading : ReadingRole::minorHeading;
}

size_t qHash(const MarkdownSpec &spec, size_t seed)
{
    // Whatever is hashed here must also count in equality, or equal specs could hash differently.
    return qHashMulti(seed, int(spec.kind()), spec.bulletGap(), spec.hideSubheadings(), spec.majorsAsSubheadings());
}

} // namespace tavoni
