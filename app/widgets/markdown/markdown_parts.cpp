#include "app/widgets/markdown/markdown_parts.h"

#include <QHash>

#include <memory>

namespace tavoni {

namespace {

MarkdownParts buildParts(const MarkdownProfile &profile)
{
    MarkdownParts parts;
    for (int level = 1; level <= 6; ++level)
        parts.headingRoles[size_t(level - 1)] = profile.headingRole(level);
    if (profile.isPlain())
        return parts;
    const bool reading = profile.kind() == MarkdownProfile::Kind::book || profile.kind() == MarkdownProfile::Kind::note;
    parts.ownHeadings = reading;
    parts.bullets = reading ? MarkdownBulletMode::depthAware : MarkdownBulletMode::chat;
    parts.ownNumbers = true;
    parts.indentSafe = true;
    parts.tables
        = profile.kind() == MarkdownProfile::Kind::book ? MarkdownTableMode::scrollable : MarkdownTableMode::fitted;
    parts.bulletGap = profile.bulletGap();
    return parts;
}

} // namespace

const MarkdownParts &markdownParts(const MarkdownProfile &profile)
{
    // A handful of distinct profiles exist (a few gaps and flags), so the parts are kept for the whole run. Held
    // by pointer so a reference stays valid while the map grows.
    static QHash<MarkdownProfile, std::shared_ptr<const MarkdownParts>> cache;
    auto found = cache.constFind(profile);
    if (found == cache.constEnd())
        found = cache.insert(profile, std::make_shared<const MarkdownParts>(buildParts(profile)));
    return **found;
}

} // namespace tavoni
