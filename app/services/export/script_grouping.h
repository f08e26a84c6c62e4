#pragma once

#include "app/models/notes/major.h"
#include "app/models/script_segment.h"

#include <QList>

namespace tavoni {

/// Which subsection of the table of contents owns each script segment.
struct ScriptGrouping
{
    /// Per major (in order), the flat position of its first subsection among all subsections of all majors.
    QList<int> firstSubsectionOfMajor;
    /// Per segment (by its position in the segment list), the flat position of the subsection owning it.
    QList<int> subsectionOfSegment;
    /// The number of subsections of all majors together.
    int subsectionCount = 0;

    /// At least one major has a subsection.
    bool grouped() const { return subsectionCount > 0; }
    /// The major that owns the subsection at flat position `subsection`: the last major whose first position is
    /// not greater than it (so a major without subsections never owns a segment). -1 when there is none.
    int majorOfSubsection(int subsection) const;
};

/// Puts every segment under the subsection with the latest start not after the segment's own; of subsections
/// starting together the last one wins, and a segment before every subsection goes to the first. The script tab and
/// the script export both group through this, so a line never sits under different headings in the two.
ScriptGrouping groupScript(const QList<Major> &majors, const QList<ScriptSegment> &segments);

} // namespace tavoni
