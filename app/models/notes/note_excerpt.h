#pragma once

#include <QString>

#include <optional>

namespace tavoni {

enum class NoteExcerptKind {
    none,
    major,
    subtopic,
};

/// A piece cut out of the notes: one subtopic, one whole major, or nothing.
struct NoteExcerpt
{
    NoteExcerptKind kind = NoteExcerptKind::none;
    /// The title of the major the piece lies in; none for a piece of the text before the first major.
    std::optional<QString> majorTitle;
    std::optional<QString> md;

    friend bool operator==(const NoteExcerpt &, const NoteExcerpt &) = default;
};

/// The subtopic named by `subtopicTitle`, looked for in the majors titled `majorTitle` (in every block when none
/// is), else the first major titled `majorTitle`. Titles are compared by their title keys.
NoteExcerpt resolveNoteExcerpt(
    const std::optional<QString> &majorTitle, const QString &notes, const std::optional<QString> &subtopicTitle);

/// The text without its source lines ("🔗 **출처**" at a line's start), trimmed.
QString hideSourceLine(const QString &markdown);

} // namespace tavoni
