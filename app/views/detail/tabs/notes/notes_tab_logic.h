#pragma once

#include "app/models/notes/note_sections.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// Each section's number: 0 before the first major heading (the preamble), then the place of its major heading
/// counted from 1. Only a section that opens with "##", blanks and some text counts as a major.
QList<int> noteSectionNumbers(const QList<NoteSection> &sections);

/// The section being played: the last one whose first segment is not after the playing one, while something plays.
/// None while paused, before the first section's segment, and for a section without a segment.
std::optional<int> activeNoteSection(
    const QList<NoteSection> &sections, std::optional<qint64> playingSegment, bool following);

/// The anchor of subtopic `subtopic` (0-based) of the section at `section`: "3#1" for the second of the fourth.
QString subtopicAnchorKey(int section, int subtopic);

} // namespace tavoni
