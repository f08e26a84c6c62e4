/*
 * Holds the rules of the table of contents as functions without state, used by both the button and
 * the drawer's model. An asynchronous list's state is first reduced to an availability; the view
 * state and shape give the tab a tap leads to; that target decides which note sections the entries
 * are tested against, and tocRows() turns the outcome into flat rows. The button's face comes from
 * the same availability and the same study-side rule, so button and drawer agree.
 */
#include "app/views/detail/toc/toc_logic.h"

#include "app/core/formatters.h"
#include "app/views/detail/tabs/script/script_row_logic.h"

namespace tavoni {

// A settled value wins over everything else: items stay present during a reload or after a failed
// one. Completion matters only for a list that gave none: with no load running, completed gives
// absent and not completed gives unknown.
TocAvailability tocAvailabilityOf(const AsyncListState &list, bool completed)
{
    // Covers the first load while it runs and after it failed, so a failure alone never reads as a
    // missing list.
    if (!list.value)
        return TocAvailability::unknown;
    switch (*list.value) {
    case AsyncListValue::items:
        return TocAvailability::present;
    case AsyncListValue::empty:
        return TocAvailability::absent;
    case AsyncListValue::none:
        break;
    }
    // A reload may be the one that brings the list the lecture's completion made available.
    if (list.loading)
        return TocAvailability::unknown;
    return completed ? TocAvailability::absent : TocAvailability::unknown;
}

BoxesReadState boxesReadStateOf(const AsyncListState &boxes, bool completed, bool lastLoadFailed)
{
    // A failed reload with an older list still held counts as failed only through lastLoadFailed.
    // With failed set, items held and lastLoadFailed false, the result is present; with
    // lastLoadFailed true it is failed.
    if ((boxes.failed && !boxes.value) || lastLoadFailed)
        return BoxesReadState::failed;
    switch (tocAvailabilityOf(boxes, completed)) {
    case TocAvailability::unknown:
        return BoxesReadState::unknown;
    case TocAvailability::present:
        return BoxesReadState::present;
    case TocAvailability::absent:
        return BoxesReadState::absent;
    }
    return BoxesReadState::unknown;
}

namespace {

bool studyHidesToc(const LectureViewState &view, std::optional<DetailShape> shape)
{
    // The wide shapes keep the reading side beside the study pane; the phone shows one or the other.
    return view.onStudy && shape.value_or(DetailShape::phone) == DetailShape::phone;
}

} // namespace

std::optional<SectionJumpTab> tocTargetTab(const LectureViewState &view, std::optional<DetailShape> shape)
{
    // Comes before the reading tab because the view state keeps a readTab even while the phone
    // shows the study side.
    if (studyHidesToc(view, shape))
        return std::nullopt;
    switch (view.readTab) {
    case ReadTab::glance:
        return std::nullopt;
    case ReadTab::keyPoints:
        return SectionJumpTab::keyPoints;
    case ReadTab::notes:
        return SectionJumpTab::notes;
    case ReadTab::script:
        return SectionJumpTab::script;
    }
    return std::nullopt;
}

std::optional<QList<NoteSection>> tocSectionsFor(std::optional<SectionJumpTab> target,
    const std::optional<QString> &notesMarkdown, const QList<Major> &majors, const std::optional<QList<CoreBox>> &boxes,
    BoxesReadState boxesState)
{
    // An empty target differs from both values, so it leaves here too, together with the script.
    if (target != SectionJumpTab::notes && target != SectionJumpTab::keyPoints)
        return std::nullopt;
    if (!notesMarkdown)
        return std::nullopt;
    // Key points without a settled box list (loading or failed) would dim every entry for want of boxes.
    const bool boxesSettled = boxesState == BoxesReadState::present || boxesState == BoxesReadState::absent;
    if (target == SectionJumpTab::keyPoints && !boxesSettled)
        return std::nullopt;
    // For the notes target the boxes may still be missing; an empty list then stands in, since
    // tocItemReachable() looks at a section's box only for key points.
    return resolveNoteSections(*notesMarkdown, majors, boxes.value_or(QList<CoreBox>())).sections;
}

bool tocItemReachable(SectionJumpTab target, const std::optional<QList<NoteSection>> &sections, double majorStart)
{
    if (target == SectionJumpTab::script || !sections)
        return true;
    const std::optional<int> index = noteSectionIndexForMajorStart(*sections, majorStart);
    // The notes have no section for this major, so neither the notes nor the key points tab has a
    // place to show.
    if (!index)
        return false;
    if (target == SectionJumpTab::notes)
        return true;
    // A section can exist without a usable box: an unset one and one of nothing but white space
    // both make the entry unreachable for key points.
    const std::optional<QString> &box = sections->at(*index).boxMd;
    return box && !box->trimmed().isEmpty();
}

// A major starting at 60 with subsections at 65 and 90 gives three rows. The head has an empty
// time and seconds 65, the others carry 65 and 90, and all three keep majorStart 60. A major
// without subsections gives one row with its own time and no segment id.
QList<TocRow> tocRows(
    const QList<Major> &majors, std::optional<SectionJumpTab> target, const std::optional<QList<NoteSection>> &sections)
{
    QList<TocRow> rows;
    for (int i = 0; i < majors.size(); ++i) {
        const Major &major = majors.at(i);
        // Tested once per major and copied to its subsections, so an entry is dimmed as a whole.
        // Without a target every row counts as reachable, though TocModel::tap() still ignores it.
        const bool reachable = !target || tocItemReachable(*target, sections, major.start);
        const bool hasSubsections = !major.subsections.isEmpty();
        TocRow head {
            .isMajor = true,
            .majorIndex = i,
            .label = ScriptRowLogic::majorTitle(i, major.title),
            .time = hasSubsections ? QString() : formatters::timestamp(major.start),
            .reachable = reachable,
            .segmentId = hasSubsections ? std::optional(major.subsections.front().id) : std::nullopt,
            .majorStart = major.start,
            .seconds = hasSubsections ? major.subsections.front().start : major.start,
        };
        rows.append(head);
        for (int j = 0; j < major.subsections.size(); ++j) {
            const Subsection &sub = major.subsections.at(j);
            rows.append(TocRow {
                .isMajor = false,
                .majorIndex = i,
                .label = ScriptRowLogic::subsectionTitle(i, j, sub.title),
                .time = formatters::timestamp(sub.start),
                .reachable = reachable,
                .segmentId = sub.id,
                .majorStart = major.start,
                .seconds = sub.start,
                .subId = sub.id,
            });
        }
        // The head was appended above, so back() exists and belongs to this major: the head itself
        // without subsections, else the last subsection.
        rows.back().endsEntry = true;
    }
    return rows;
}

TocButtonFace tocButtonFaceOf(const LectureViewState &view, std::optional<DetailShape> shape, TocAvailability majors)
{
    // These are the conditions that leave tocTargetTab() without a target, so no button is offered
    // where a tap on an entry would lead nowhere. They go before the tree's state: on the glance
    // even a loaded tree gives absent.
    if (studyHidesToc(view, shape) || view.readTab == ReadTab::glance)
        return TocButtonFace::absent;
    switch (majors) {
    case TocAvailability::absent:
        return TocButtonFace::absent;
    case TocAvailability::unknown:
        return TocButtonFace::placeholder;
    case TocAvailability::present:
        return TocButtonFace::shown;
    }
    return TocButtonFace::absent;
}

QString tocButtonTooltip(bool open)
{
    return open ? QStringLiteral("목차 닫기") : QStringLiteral("목차 열기");
}

} // namespace tavoni
