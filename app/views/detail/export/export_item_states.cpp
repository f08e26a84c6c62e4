/*
 * Boils each loaded result down to a loading and a failed flag, then settles an export item's row
 * state from the flags of the results that item depends on.
 */
#include "app/views/detail/export/export_item_states.h"

#include "app/providers/script/result_load.h"

namespace tavoni {

ExportLoad ExportLoad::of(const ResultLoadState *load)
{
    if (!load)
        return { .loading = true };
    // A result that still holds a value while it reloads, or after a reload failed, sets neither
    // flag, so it cannot hold its rows back.
    return { .loading = load->loading() && !load->hasValue() && !load->failed(),
        .failed = load->failed() && !load->hasValue() };
}

ExportItemState exportItemStateOf(ExportItem item, const ExportLoads &loads)
{
    const auto decide = [](bool failed, bool loading, bool ready) {
        if (failed)
            return ExportItemState::failed;
        if (loading)
            return ExportItemState::loading;
        return ready ? ExportItemState::ready : ExportItemState::empty;
    };
    switch (item) {
    case ExportItem::script:
        return decide(loads.segments.failed, loads.segments.loading || loads.majors.loading, loads.hasSegments);
    case ExportItem::detailNotes:
        // A boxes failure is left out of the failed argument: with notes loaded and only the boxes
        // failed, the three loading flags are false and the row is ready.
        return decide(loads.notes.failed, loads.notes.loading || loads.majors.loading || loads.boxes.loading,
            loads.hasDetailedNotes);
    case ExportItem::coreBoxes:
        // Boxes without any detailed notes text come out as empty.
        return decide(loads.notes.failed || loads.boxes.failed || loads.majors.failed,
            loads.notes.loading || loads.majors.loading || loads.boxes.loading,
            loads.hasBoxes && loads.hasDetailedNotes);
    case ExportItem::studyCheck:
        return decide(loads.notes.failed, loads.notes.loading, loads.hasSummary);
    }
    return ExportItemState::empty;
}

} // namespace tavoni
