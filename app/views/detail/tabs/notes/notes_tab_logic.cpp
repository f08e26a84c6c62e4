/*
 * Numbers the sections, finds the one being played and builds anchor keys, each from its arguments
 * alone, with no state kept between calls.
 */
#include "app/views/detail/tabs/notes/notes_tab_logic.h"

#include "app/models/notes/note_edit_service.h"

namespace tavoni {

QList<int> noteSectionNumbers(const QList<NoteSection> &sections)
{
    QList<int> numbers;
    numbers.reserve(sections.size());
    int counter = 0;
    for (const NoteSection &section : sections) {
        // A section without a major heading repeats the number before it: preamble, major, plain,
        // major gives 0, 1, 1, 2.
        if (NoteEditService::startsWithMajorHeading(section.text))
            ++counter;
        numbers.append(counter);
    }
    return numbers;
}

std::optional<int> activeNoteSection(
    const QList<NoteSection> &sections, std::optional<qint64> playingSegment, bool following)
{
    if (!following || !playingSegment)
        return std::nullopt;
    std::optional<int> active;
    for (int i = 0; i < sections.size(); ++i) {
        // With segments 10, none, 30 and 25 playing, index 0 wins.
        if (sections[i].segmentId && *sections[i].segmentId <= *playingSegment)
            active = i;
    }
    return active;
}

QString subtopicAnchorKey(int section, int subtopic)
{
    return QString::number(section) + u'#' + QString::number(subtopic);
}

} // namespace tavoni
