/*
 * Maps heading levels to reading roles by kind of text, and hashes a profile over the same four
 * fields its equality compares, so equal profiles meet in one cache entry.
 */
#include "app/widgets/markdown/markdown_profile.h"

namespace tavoni {

ReadingRole MarkdownProfile::headingRole(int level) const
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
    // Books, chat answers and notes give levels 1 and 2 the same role; levels 4 to 6 share the
    // last.
    return level <= 2 ? ReadingRole::heading : level == 3 ? ReadingRole::subheading : ReadingRole::minorHeading;
}

size_t qHash(const MarkdownProfile &profile, size_t seed)
{
    return qHashMulti(
        seed, int(profile.kind()), profile.bulletGap(), profile.hideSubheadings(), profile.majorsAsSubheadings());
}

} // namespace tavoni
