/*
 * Tests the pure functions behind the table of contents, mostly as tables of named cases. Load
 * states become an availability, and the view state with the screen shape becomes a target tab.
 * Target, notes and boxes become an optional list of sections, from which each major's
 * reachability is read; the rows and the button's face build on these results. An absent section
 * list means "not known yet" and dims nothing, while a present list without a match dims the
 * entry. The shared tree, notes and boxes are constants, so the tests do not depend on each other.
 */
#include <gtest/gtest.h>

#include "app/views/detail/toc/toc_logic.h"
#include "tests/app/views/detail/toc/toc_fixture.h"

namespace tavoni {
namespace {

// The tests keep these two apart: empty is a settled answer by itself, whereas none settles only
// with the help of the completed flag.
constexpr auto none = AsyncListValue::none;
constexpr auto empty = AsyncListValue::empty;
constexpr auto items = AsyncListValue::items;

// The held value is decisive first: items mean present even after a failed reload, and empty means
// absent even for an uncompleted lecture. With none, the answer is absent only if the lecture is
// completed and the list is neither loading nor failed.
TEST(TocLogicTest, AvailabilityIsUnknownUntilAListOrACompletedNoneSettles)
{
    const struct
    {
        const char *name;
        AsyncListState list;
        bool completed;
        TocAvailability expected;
    } cases[] = {
        { "first load running", { .loading = true }, true, TocAvailability::unknown },
        { "first load failed", { .failed = true }, true, TocAvailability::unknown },
        { "items", { .value = items }, false, TocAvailability::present },
        { "items kept through a failed reload", { .value = items, .failed = true }, true, TocAvailability::present },
        { "empty list", { .value = empty }, false, TocAvailability::absent },
        { "none, not completed", { .value = none }, false, TocAvailability::unknown },
        { "none, completed", { .value = none }, true, TocAvailability::absent },
        { "none while reloading", { .value = none, .loading = true }, true, TocAvailability::unknown },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tocAvailabilityOf(c.list, c.completed), c.expected) << c.name;
}

// Two failures are told apart. A failed flag on the list counts only when no value is held, while
// lastLoadFailed overrides even boxes that are held.
TEST(TocLogicTest, BoxesFailWithoutAValueOrAfterAFailedLastLoadElseFollowAvailability)
{
    const struct
    {
        const char *name;
        AsyncListState boxes;
        bool lastLoadFailed;
        BoxesReadState expected;
    } cases[] = {
        { "failed without value", { .failed = true }, false, BoxesReadState::failed },
        { "last load failed over held boxes", { .value = items }, true, BoxesReadState::failed },
        { "failed reload keeps its boxes", { .value = items, .failed = true }, false, BoxesReadState::present },
        { "loading", { .loading = true }, false, BoxesReadState::unknown },
        { "empty", { .value = empty }, false, BoxesReadState::absent },
        { "none on a completed lecture", { .value = none }, false, BoxesReadState::absent },
    };
    // The lecture is passed as completed throughout, which is why a plain none reads as absent
    // here and not as unknown.
    for (const auto &c : cases)
        EXPECT_EQ(boxesReadStateOf(c.boxes, true, c.lastLoadFailed), c.expected) << c.name;
}

// The study side takes the target away only on a phone, where it replaces the reading tab. In both
// wide shapes the reading tab keeps its target, and the glance has none in the one shape tried. A
// missing shape is treated like a phone.
TEST(TocLogicTest, TheTargetIsTheReadingTabExceptTheGlanceAndThePhonesStudySide)
{
    const auto view = [](ReadTab tab, bool onStudy) { return LectureViewState { .readTab = tab, .onStudy = onStudy }; };
    const struct
    {
        const char *name;
        LectureViewState view;
        std::optional<DetailShape> shape;
        std::optional<SectionJumpTab> expected;
    } cases[] = {
        { "glance", view(ReadTab::glance, false), DetailShape::wideOpen, std::nullopt },
        { "key points", view(ReadTab::keyPoints, false), DetailShape::phone, SectionJumpTab::keyPoints },
        { "notes", view(ReadTab::notes, false), DetailShape::phone, SectionJumpTab::notes },
        { "script", view(ReadTab::script, false), DetailShape::phone, SectionJumpTab::script },
        { "phone study side", view(ReadTab::notes, true), DetailShape::phone, std::nullopt },
        { "outside a detail screen counts as phone", view(ReadTab::notes, true), std::nullopt, std::nullopt },
        { "wide study pane beside notes", view(ReadTab::notes, true), DetailShape::wideOpen, SectionJumpTab::notes },
        { "collapsed wide", view(ReadTab::script, true), DetailShape::wideCollapsed, SectionJumpTab::script },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tocTargetTab(c.view, c.shape), c.expected) << c.name;
}

// The first major with two subsections, the second without, the third with no heading in the notes.
const QList<Major> majors = test::tocMajors();
const QString notes = test::tocNotes();
// The second major's box is blank.
const QList<CoreBox> boxes { { 0, QStringLiteral("- 요점") }, { 60, QStringLiteral("  \n") } };

// Asks for each major in tree order, so the first flag belongs to the major at 0 s, the second to
// 60 s and the third to 120 s.
std::vector<bool> reachability(std::optional<SectionJumpTab> target, const std::optional<QList<NoteSection>> &sections)
{
    std::vector<bool> reachable;
    // The test for a missing target comes first and short-circuits, which keeps the dereference of
    // target from running on an empty optional.
    for (const Major &major : majors)
        reachable.push_back(!target || tocItemReachable(*target, sections, major.start));
    return reachable;
}

TEST(TocLogicTest, EntriesAreDimmedWhereTheTargetTabCannotShowTheirMajor)
{
    // This text has only a third-level heading and no second-level one. The notes are therefore
    // known but offer no major to jump to, which dims all three entries, unlike notes that have
    // not loaded.
    const std::optional<QString> plainNotes = QStringLiteral("제목 없는 노트\n### 소제목\n");
    const struct
    {
        const char *name;
        std::optional<SectionJumpTab> target;
        std::optional<QString> notes;
        BoxesReadState boxesState;
        // For key points the boxes decide: the one at 0 s has text, the one at 60 s holds only
        // whitespace and 120 s has none, which gives true, false, false. That verdict needs the
        // boxes to be present; while they are unknown or failed, nothing is dimmed.
        std::vector<bool> expected;
    } cases[] = {
        { "notes: a major without a heading", SectionJumpTab::notes, notes, BoxesReadState::unknown,
            { true, true, false } },
        { "key points: a blank box and no section", SectionJumpTab::keyPoints, notes, BoxesReadState::present,
            { true, false, false } },
        { "notes without a usable major heading", SectionJumpTab::notes, plainNotes, BoxesReadState::present,
            { false, false, false } },
        { "script never tests", SectionJumpTab::script, notes, BoxesReadState::present, { true, true, true } },
        { "notes not loaded yet", SectionJumpTab::notes, std::nullopt, BoxesReadState::present, { true, true, true } },
        { "key points while the boxes load", SectionJumpTab::keyPoints, notes, BoxesReadState::unknown,
            { true, true, true } },
        { "key points after a failed box load", SectionJumpTab::keyPoints, notes, BoxesReadState::failed,
            { true, true, true } },
        { "no target", std::nullopt, notes, BoxesReadState::present, { true, true, true } },
    };
    for (const auto &c : cases) {
        // The same target goes into both calls, because sections built for one tab say nothing
        // about another.
        const auto sections = tocSectionsFor(c.target, c.notes, majors, boxes, c.boxesState);
        EXPECT_EQ(reachability(c.target, sections), c.expected) << c.name;
    }
}

TEST(TocLogicTest, KeyPointsWithoutBoxesDimEveryEntryOnceTheBoxesAreKnownAbsent)
{
    const auto sections
        = tocSectionsFor(SectionJumpTab::keyPoints, notes, majors, std::nullopt, BoxesReadState::absent);
    // Known absence has to come back as a present list. An empty optional would be read as "not
    // known yet" and leave the entries reachable.
    ASSERT_TRUE(sections);
    EXPECT_EQ(reachability(SectionJumpTab::keyPoints, sections), (std::vector { false, false, false }));
}

TEST(TocLogicTest, ReachabilityMatchesAMajorStartWithinAMillisecond)
{
    // The two probes lie 0.0009 s and 0.0011 s past the major at 60 s, on either side of the
    // tolerance. Exactly 60.001 is avoided by this, as a double cannot hold it precisely.
    const auto sections = tocSectionsFor(SectionJumpTab::notes, notes, majors, boxes, BoxesReadState::present);
    EXPECT_TRUE(tocItemReachable(SectionJumpTab::notes, sections, 60.0009));
    EXPECT_FALSE(tocItemReachable(SectionJumpTab::notes, sections, 60.0011));
}

// A major with subsections borrows the segment and the seconds of its first one (3 and 1 s) and
// shows no time of its own. A major without any uses its own start, 60 s, shown as 01:00, and has
// no segment.
TEST(TocLogicTest, RowsNumberMajorsAndSubsectionsAndGoToTheFirstSubsectionOrTheMajorsOwnStart)
{
    const QList<Major> two { majors.at(0), majors.at(1) };
    const QList<TocRow> rows = tocRows(two, SectionJumpTab::notes, std::nullopt);
    // Only the subsection rows carry a subId, which tells the first major's row from its first
    // subsection although both go to the same place. endsEntry marks the last row of an entry, so
    // a major without subsections has it on its own row.
    const QList<TocRow> expected {
        { .isMajor = true,
            .majorIndex = 0,
            .label = "1. 극한",
            .time = "",
            .segmentId = 3,
            .majorStart = 0,
            .seconds = 1 },
        { .isMajor = false,
            .majorIndex = 0,
            .label = "1-1. 정의",
            .time = "00:01",
            .segmentId = 3,
            .majorStart = 0,
            .seconds = 1,
            .subId = 3 },
        { .isMajor = false,
            .majorIndex = 0,
            .label = "1-2. 성질",
            .time = "00:30",
            .endsEntry = true,
            .segmentId = 7,
            .majorStart = 0,
            .seconds = 30,
            .subId = 7 },
        { .isMajor = true,
            .majorIndex = 1,
            .label = "2. 미분",
            .time = "01:00",
            .endsEntry = true,
            .segmentId = std::nullopt,
            .majorStart = 60,
            .seconds = 60 },
    };
    EXPECT_EQ(rows, expected);
}

TEST(TocLogicTest, AnUnreachableMajorDimsEveryRowOfItsEntry)
{
    // Boxes at hand for majors at 0 and 60 s, the second blank, leave only the first major
    // reachable.
    const auto sections = tocSectionsFor(SectionJumpTab::keyPoints, notes, majors, boxes, BoxesReadState::present);
    std::vector<std::pair<int, bool>> seen;
    for (const TocRow &row : tocRows(majors, SectionJumpTab::keyPoints, sections))
        seen.emplace_back(row.majorIndex, row.reachable);
    // The first entry fills three rows, the major and its two subsections, and they share one
    // verdict; the other two majors fill one row each.
    const std::vector<std::pair<int, bool>> expected { { 0, true }, { 0, true }, { 0, true }, { 1, false },
        { 2, false } };
    EXPECT_EQ(seen, expected);
}

// The target is looked at before the tree: on the glance or the phone's study side the button is
// absent even if the tree is there. Only where a target exists does a tree still loading turn into
// a placeholder.
TEST(TocLogicTest, TheButtonKeepsItsRoomWhileTheTreeLoadsAndIsAbsentWhereTheDrawerCannotOpen)
{
    const auto view = [](ReadTab tab, bool onStudy) { return LectureViewState { .readTab = tab, .onStudy = onStudy }; };
    const struct
    {
        const char *name;
        LectureViewState view;
        DetailShape shape;
        TocAvailability majors;
        TocButtonFace expected;
    } cases[] = {
        { "tree present", view(ReadTab::notes, false), DetailShape::phone, TocAvailability::present,
            TocButtonFace::shown },
        { "tree loading", view(ReadTab::notes, false), DetailShape::phone, TocAvailability::unknown,
            TocButtonFace::placeholder },
        { "tree empty", view(ReadTab::notes, false), DetailShape::phone, TocAvailability::absent,
            TocButtonFace::absent },
        { "glance", view(ReadTab::glance, false), DetailShape::wideOpen, TocAvailability::present,
            TocButtonFace::absent },
        { "phone study side", view(ReadTab::script, true), DetailShape::phone, TocAvailability::present,
            TocButtonFace::absent },
        { "wide study pane", view(ReadTab::script, true), DetailShape::wideOpen, TocAvailability::unknown,
            TocButtonFace::placeholder },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tocButtonFaceOf(c.view, c.shape, c.majors), c.expected) << c.name;
    // The flag says whether the drawer is open, and the tooltip names the opposite action: close
    // when it is open, open when it is closed.
    EXPECT_EQ(tocButtonTooltip(true), QStringLiteral("목차 닫기"));
    EXPECT_EQ(tocButtonTooltip(false), QStringLiteral("목차 열기"));
}

} // namespace
} // namespace tavoni
