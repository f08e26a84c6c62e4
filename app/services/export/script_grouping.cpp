#include "app/services/export/script_grouping.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tavoni {

int ScriptGrouping::majorOfSubsection(int subsection) const
{
    for (qsizetype major = firstSubsectionOfMajor.size() - 1; major >= 0; --major) {
        if (firstSubsectionOfMajor[major] <= subsection)
            return int(major);
    }
    return -1;
}

ScriptGrouping groupScript(const QList<Major> &majors, const QList<ScriptSegment> &segments)
{
    ScriptGrouping grouping;
    // (start, flat position), ordered by start and then position: the last entry not after a segment's start is
    // its owner, which also settles equal starts for the later subsection.
    std::vector<std::pair<double, int>> starts;
    for (const Major &major : majors) {
        grouping.firstSubsectionOfMajor.append(grouping.subsectionCount);
        for (const Subsection &subsection : major.subsections)
            starts.emplace_back(subsection.start, grouping.subsectionCount++);
    }
    std::sort(starts.begin(), starts.end());

    grouping.subsectionOfSegment.reserve(segments.size());
    for (const ScriptSegment &segment : segments) {
        const auto after = std::upper_bound(starts.begin(), starts.end(), segment.start,
            [](double start, const std::pair<double, int> &entry) { return start < entry.first; });
        grouping.subsectionOfSegment.append(after == starts.begin() ? 0 : std::prev(after)->second);
    }
    return grouping;
}

} // namespace tavoni
