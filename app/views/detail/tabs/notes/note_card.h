#pragma once

#include "app/models/notes/note_sections.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// One Markdown piece of a note card's body: the text before the first subtopic, or one subtopic with its heading.
struct NoteCardPiece
{
    Q_GADGET
    QML_VALUE_TYPE(noteCardPiece)
    Q_PROPERTY(bool isSubtopic READ isSubtopic)
    /// -1 for the intro.
    Q_PROPERTY(int subtopic READ subtopicOrNone)
    Q_PROPERTY(QString anchorKey MEMBER anchorKey)
    Q_PROPERTY(QString heading MEMBER heading)
    Q_PROPERTY(bool hasStart READ hasStart)
    Q_PROPERTY(QString startLabel READ startLabel)
    Q_PROPERTY(QString markdown MEMBER markdown)

public:
    /// The subtopic's place among the body's subtopic headings; none for the intro and for an unsplit body.
    std::optional<int> subtopic;
    /// The subtopic's scroll anchor and flash key, "i#j"; empty for the intro.
    QString anchorKey;
    /// The subtopic heading as a clean title ("3-2. Title"); empty for the intro.
    QString heading;
    /// Seconds into the recording the subtopic starts at; none when its subsection is unknown.
    std::optional<double> start;
    /// The Markdown under the heading, trimmed; the whole piece for the intro.
    QString markdown;

    bool isSubtopic() const { return subtopic.has_value(); }
    int subtopicOrNone() const { return subtopic.value_or(-1); }
    bool hasStart() const { return start.has_value(); }
    /// The start as the heading shows it, "(03:25~)"; empty without a start.
    QString startLabel() const;

    friend bool operator==(const NoteCardPiece &, const NoteCardPiece &) = default;
};

/// What one card of the notes tab shows for one section, worked out once so that the card only lays it out.
class NoteCard
{
    Q_GADGET
    QML_VALUE_TYPE(noteCard)
    Q_PROPERTY(bool empty MEMBER empty)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(bool hasTitle MEMBER hasTitle)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool sectionAnchor READ sectionAnchor)
    Q_PROPERTY(bool hasPieces READ hasPieces)
    Q_PROPERTY(bool playable READ playable)
    Q_PROPERTY(double playStart READ playStartOrZero)
    Q_PROPERTY(bool major MEMBER major)
    Q_PROPERTY(QString copyMarkdown MEMBER copyMarkdown)

public:
    /// Nothing to show: a preamble with no text besides its source line.
    bool empty = false;
    /// The section's place in the list; the section anchor's id and the "i" of the subtopic keys.
    int index = 0;
    /// The text opens with a major heading, shown as the card's title row.
    bool hasTitle = false;
    /// The numbered heading without marks, bold or emoji.
    QString title;
    /// The text under the heading, left-trimmed; the whole text without a heading.
    QString body;
    /// The body in the order it is drawn. A card with a heading splits at its subtopics; one without stays whole.
    QList<NoteCardPiece> pieces;
    /// Where a tap on the card plays from; none when the section's first segment is not in the script.
    std::optional<double> playStart;
    /// A major section, which carries the edit and copy tools.
    bool major = false;
    /// What the copy button puts on the clipboard: the numbered section without its key-point box.
    QString copyMarkdown;

    /// A titled card with a body marks the body's top, so jumps to the section land under the title.
    bool sectionAnchor() const { return hasTitle && !body.isEmpty(); }
    bool playable() const { return playStart.has_value(); }
    double playStartOrZero() const { return playStart.value_or(0); }
    bool hasPieces() const { return !pieces.isEmpty(); }

    friend bool operator==(const NoteCard &, const NoteCard &) = default;
};

/// The section as its card shows it: a major's headings numbered as major `number` ("3.", "3-1.", …), the preamble
/// (`number` 0) without its source lines, and the key-point box left out.
NoteSection displaySectionOf(const NoteSection &section, int number);

/// The card of the section at `index` of the list, `number` being its major's 1-based place among the majors (0 for
/// the preamble). `segmentStarts` holds each script segment's start in seconds by segment id.
NoteCard noteCardOf(const NoteSection &section, int number, int index, const QHash<qint64, double> &segmentStarts);

} // namespace tavoni
