#pragma once

#include "app/services/export/export_item.h"

namespace tavoni {

class ResultLoadState;

/// Where one loaded result of a lecture stands, as the export picker judges it.
struct ExportLoad
{
    /// Loading with neither a value nor a failure yet.
    bool loading = false;
    /// Holds a failure and no value.
    bool failed = false;

    /// A result nobody has made yet counts as loading.
    static ExportLoad of(const ResultLoadState *load);
};

/// What the picker's rows are decided by: the four results of the lecture and what their values hold.
struct ExportLoads
{
    ExportLoad segments;
    ExportLoad majors;
    ExportLoad notes;
    ExportLoad boxes;
    bool hasSegments = false;
    bool hasDetailedNotes = false;
    bool hasSummary = false;
    bool hasBoxes = false;
};

/// An item's row state: a failure first, then loading, then ready, else empty. A failure of the majors alone
/// leaves the script and the detailed notes exportable (their text names what is missing).
ExportItemState exportItemStateOf(ExportItem item, const ExportLoads &loads);

} // namespace tavoni
