#pragma once

#include "app/theme/reading_role.h"

#include <QHashFunctions>

namespace tavoni {

/// What a Markdown text is, which decides how it is prepared and drawn: help and legal documents use the
/// renderer's plain parts; books, chat answers and notes the reading parts. A value: equal profiles share one entry
/// of every cache keyed by them.
class MarkdownProfile
{
public:
    enum class Kind { help, legal, book, chat, note };

    static MarkdownProfile help() { return MarkdownProfile(Kind::help, 0, false, false); }
    static MarkdownProfile legal() { return MarkdownProfile(Kind::legal, 0, false, false); }
    static MarkdownProfile chat() { return MarkdownProfile(Kind::chat, 0, false, false); }
    /// `bulletGap`: logical pixels below every bulleted item.
    static MarkdownProfile note(double bulletGap) { return MarkdownProfile(Kind::note, bulletGap, false, false); }
    static MarkdownProfile book(double bulletGap, bool hideSubheadings, bool majorsAsSubheadings)
    {
        return MarkdownProfile(Kind::book, bulletGap, hideSubheadings, majorsAsSubheadings);
    }

    Kind kind() const { return m_kind; }
    double bulletGap() const { return m_bulletGap; }
    bool hideSubheadings() const { return m_hideSubheadings; }
    bool majorsAsSubheadings() const { return m_majorsAsSubheadings; }

    /// Help and legal texts keep the renderer's own block parts, lists and tables.
    bool isPlain() const { return m_kind == Kind::help || m_kind == Kind::legal; }
    /// The reading role of each heading level (1 to 6).
    ReadingRole headingRole(int level) const;

    bool operator==(const MarkdownProfile &) const = default;

private:
    MarkdownProfile(Kind kind, double bulletGap, bool hideSubheadings, bool majorsAsSubheadings)
        : m_kind(kind)
        , m_bulletGap(bulletGap)
        , m_hideSubheadings(hideSubheadings)
        , m_majorsAsSubheadings(majorsAsSubheadings)
    {
    }

    // Fields a kind does not have stay at their defaults, so equality and the hash compare what the kind has.
    Kind m_kind;
    double m_bulletGap;
    bool m_hideSubheadings;
    bool m_majorsAsSubheadings;
};

size_t qHash(const MarkdownProfile &profile, size_t seed = 0);

} // namespace tavoni
