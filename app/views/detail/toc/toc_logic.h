#pragma once

#include "app/models/notes/core_box.h"
#include "app/models/notes/major.h"
#include "app/models/notes/note_sections.h"
#include "app/providers/navigation_state.h"
#include "app/providers/script/result_load.h"
#include "app/views/detail/layout/detail_layout.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// Whether a list the table of contents depends on can be used.
enum class TocAvailability {
    /// Not known yet.
    unknown,
    /// Loaded and not empty.
    present,
    /// Loaded and empty, or known to be missing.
    absent,
};

/// The state of a lecture's key-point boxes for the key points tab.
enum class BoxesReadState { unknown, present, absent, failed };

/// What the last settled load of an asynchronous list gave.
enum class AsyncListValue {
    /// The loader gave none (a result loader does until the lecture is completed).
    none,
    empty,
    items,
};

/// An asynchronous list as the table of contents reads it.
struct AsyncListState
{
    /// None until a load has settled with a value: while the first load runs, or after it failed.
    std::optional<AsyncListValue> value;
    /// A load (the first one or a reload) is running.
    bool loading = false;
    /// The last load failed.
    bool failed = false;

    friend bool operator==(const AsyncListState &, const AsyncListState &) = default;
};

/// The state of a loaded list result of a lecture.
template<class T> AsyncListState asyncListStateOf(const ResultLoad<QList<T>> &load)
{
    AsyncListState state { .loading = load.loading(), .failed = load.failed() };
    if (load.value())
        state.value = load.value()->isEmpty() ? AsyncListValue::empty : AsyncListValue::items;
    else if (!load.loading() && !load.failed())
        state.value = AsyncListValue::none;
    return state;
}

/// A list that gave none is missing only once the lecture is completed; before that the loader gives none because
/// there is nothing to load yet.
TocAvailability tocAvailabilityOf(const AsyncListState &list, bool completed);
/// `lastLoadFailed`: the last box load of this lecture failed, even when an older list is still held.
BoxesReadState boxesReadStateOf(const AsyncListState &boxes, bool completed, bool lastLoadFailed);

/// The reading tab a tap on an entry sends to; none in the phone shape while the study side is shown, and on the
/// glance. Outside a detail screen the shape counts as phone.
std::optional<SectionJumpTab> tocTargetTab(const LectureViewState &view, std::optional<DetailShape> shape);

/// The sections entries are tested against: only for the notes and key points targets, and only once the notes
/// are loaded (for key points, also the boxes' state is settled). None means nothing is dimmed.
std::optional<QList<NoteSection>> tocSectionsFor(std::optional<SectionJumpTab> target,
    const std::optional<QString> &notesMarkdown, const QList<Major> &majors, const std::optional<QList<CoreBox>> &boxes,
    BoxesReadState boxesState);

/// Whether the target tab can show the major starting at `majorStart`. Without sections nothing is tested: the
/// receiving tab handles a place it cannot find.
bool tocItemReachable(SectionJumpTab target, const std::optional<QList<NoteSection>> &sections, double majorStart);

/// One row of the table of contents: a major or one of its subsections, and where a tap on it goes.
struct TocRow
{
    bool isMajor = true;
    int majorIndex = 0;
    /// "2. 미분" or "2-1. 정의".
    QString label;
    /// "MM:SS"; empty on a major row with subsections (its first subsection shows the time).
    QString time;
    /// Every row of an unreachable major is dimmed and does not react.
    bool reachable = true;
    /// The last row of its major's entry.
    bool endsEntry = false;

    std::optional<qint64> segmentId;
    double majorStart = 0;
    double seconds = 0;
    std::optional<qint64> subId;

    friend bool operator==(const TocRow &, const TocRow &) = default;
};

/// The rows of every major in order. A major row goes to its first subsection's start and segment when it has
/// subsections, else to its own start.
QList<TocRow> tocRows(const QList<Major> &majors, std::optional<SectionJumpTab> target,
    const std::optional<QList<NoteSection>> &sections);

/// What the tab bar shows in the table of contents' place.
enum class TocButtonFace {
    /// Nothing, and no room kept.
    absent,
    /// Room kept but nothing drawn, so the bar does not shift when the tree arrives.
    placeholder,
    shown,
};

/// The button is absent where the drawer cannot open (the phone's study side, the glance) and for an empty tree.
TocButtonFace tocButtonFaceOf(const LectureViewState &view, std::optional<DetailShape> shape, TocAvailability majors);
/// "목차 닫기" while the drawer is open, else "목차 열기".
QString tocButtonTooltip(bool open);

} // namespace tavoni
