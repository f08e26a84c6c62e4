/*
 * Finds major and sub headings separately, merges them by position and numbers them in one pass.
 */
#include "app/services/export/export_headings.h"

#include "app/core/text/ecma_text.h"
#include "app/models/notes/note_edit_service.h"

#include <algorithm>

namespace tavoni {

QList<ExportHeading> exportHeadings(QStringView text, int startMajor)
{
    QList<ExportHeading> found;
    // The prefix is what the match holds before the title: 3 for "## Title".
    for (const HeadingMatch &match : NoteEditService::majorHeadings(text))
        found.append({ match.start, match.match, match.match.size() - match.title.size(), true });
    for (const HeadingMatch &match : NoteEditService::subHeadings(text)) {
        const qsizetype end = ecma::lineEnd(text, match.start);
        found.append(
            { match.start, text.sliced(match.start, end - match.start).toString(), match.match.size(), false });
    }
    // Numbers depend on text order, so sorting must come before the count.
    std::sort(
        found.begin(), found.end(), [](const ExportHeading &a, const ExportHeading &b) { return a.start < b.start; });

    int major = startMajor;
    int sub = 0;
    for (ExportHeading &heading : found) {
        if (heading.isMajor) {
            // Raised before use: a startMajor of 2 makes the first major 3.
            ++major;
            sub = 0;
        } else {
            ++sub;
        }
        heading.major = major;
        heading.sub = heading.isMajor ? 0 : sub;
    }
    return found;
}

} // namespace tavoni
