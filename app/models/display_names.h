#pragma once

#include <QString>

namespace tavoni {

/// Section names as the notes export writes them.
class DisplayNames
{
public:
    /// Replaces the old name of the overview section ("한 장 지도", with any white space between its syllables)
    /// by "한눈에" in Markdown heading lines only; every other line is kept as it is.
    static QString renameMapHeadings(const QString &markdown);
};

} // namespace tavoni
