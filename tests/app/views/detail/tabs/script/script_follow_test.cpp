/*
 * Checks how `ScriptFollow` moves the script's list as playback advances, when section jumps
 * arrive and after scrolling by hand. The list, the frames and the timers are fakes, so no window
 * is needed and each move is recorded. A change of major happens in two steps: a move to the major
 * and, after the next pumped frame, an offset that reveals the row. A move is recorded as row or
 * major index, share of the viewport, and whether it glides.
 */
#include "app/views/detail/tabs/script/script_follow.h"
#include "app/widgets/frame_scheduler.h"
#include "tests/app/views/detail/tabs/fake_reading_list.h"
#include "tests/doubles/manual_frame_scheduler.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QQuickItem>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

ScriptSegment segment(qint64 id, double start)
{
    ScriptSegment made;
    made.id = id;
    made.start = start;
    made.end = start + 10;
    return made;
}

Major major(const QString &title, double start, QList<Subsection> subsections)
{
    return Major { title, start, std::move(subsections) };
}

// Segments 1-6 every 10 s. Grouped: major 0 with subsections 101 (0 s) and 102 (20 s), major 1 with 103 (40 s).
const QList<ScriptSegment> segments { segment(1, 0), segment(2, 10), segment(3, 20), segment(4, 30), segment(5, 40),
    segment(6, 50) };
const QList<Major> groupedMajors { major(QStringLiteral("가"), 0,
                                       { { 101, 0, QStringLiteral("하나") }, { 102, 20, QStringLiteral("둘") } }),
    major(QStringLiteral("나"), 40, { { 103, 40, QStringLiteral("셋") } }) };
// The same starts as the grouped majors but without subsections, which makes the script a flat
// list in which a move's index counts segments instead of majors.
const QList<Major> flatMajors { major(QStringLiteral("가"), 0, {}), major(QStringLiteral("나"), 40, {}) };

class ScriptFollowTest : public ::testing::Test
{
protected:
    // `follow` borrows the list, the frames and the timers, which are declared before it and so
    // outlive it. The hooks read the fixture when called, so a test can change `current` at any
    // time.
    ScriptFollowTest()
    {
        ScriptFollow::Hooks hooks;
        hooks.currentSegment = [this] { return current; };
        hooks.consumeJump = [this](int nonce) { consumed.push_back(nonce); };
        hooks.onHold = [this] { ++holds; };
        follow = std::make_unique<ScriptFollow>(list, frames, time.timers, std::move(hooks));
        follow->setItem(&item);
    }

    /// Data arrives; its first refollow runs on the next frame.
    void show(const QList<Major> &majors)
    {
        follow->setData(segments, majors);
        frames.pump();
        test::drainEvents();
        // Drops the move made by the first refollow, so that a test counts only its own. Offsets
        // and placements are kept.
        list.moves.clear();
    }
    void play(qint64 segment)
    {
        // Set before following, so the hook and the call agree on the segment, as a release of the
        // hold later asks the hook.
        current = segment;
        follow->followTo(segment);
        test::drainEvents();
    }
    // The nonce tells requests apart: two with the same nonce count as one, so a test that wants a
    // second jump has to pass a new number.
    SectionJumpRequest jump(int nonce, double majorStart, std::optional<int> subId = {}, double seconds = 0)
    {
        SectionJumpRequest request;
        request.lectureId = QStringLiteral("L1");
        request.tab = SectionJumpTab::script;
        request.nonce = nonce;
        request.majorStart = majorStart;
        request.subId = subId;
        request.seconds = seconds;
        return request;
    }

    QQuickItem item;
    test::FakeReadingList list;
    ManualFrameScheduler frames;
    async::ManualTime time;
    std::unique_ptr<ScriptFollow> follow;
    std::optional<qint64> current;
    std::vector<int> consumed;
    int holds = 0;
};

TEST_F(ScriptFollowTest, FlatRowsGlideToThirtyPercentOncePerSegment)
{
    show(flatMajors);
    EXPECT_FALSE(follow->grouped());
    play(3);
    play(3);
    play(4);
    // Segments 3 and 4 stand at indexes 2 and 3. The repeated segment 3 adds no move.
    EXPECT_EQ(list.moves, (std::vector<test::Move> { { 2, 0.3, true }, { 3, 0.3, true } }));

    list.isAttached = false;
    play(5);
    EXPECT_EQ(list.moves.size(), 2u) << "no list to move";
}

TEST_F(ScriptFollowTest, AChangeOfMajorJumpsToItThenRevealsTheRowAfterTheFrame)
{
    // Tops within the viewport, keyed by segment id. A segment left out of the map cannot be
    // measured.
    list.anchorTops = { { "2", 700 }, { "3", 450 }, { "5", 200 } };
    show(groupedMajors);
    ASSERT_TRUE(follow->grouped());

    play(2);
    EXPECT_EQ(list.moves, (std::vector<test::Move> { { 0, 0.05, true } }));
    EXPECT_TRUE(list.offsets.empty()) << "the row waits for the frame after the jump";
    frames.pump();
    // 1000 + 700 − 0.3 × 600.
    EXPECT_EQ(list.offsets, std::vector<double> { 1520 });

    // Within the same major only the row moves, and the same segment never twice.
    play(3);
    play(3);
    EXPECT_EQ(list.moves.size(), 1u);
    // For segment 3 this is 1000 + 450 − 0.3 × 600 = 1270. No frame is pumped, since without a
    // jump the row can be measured at once.
    EXPECT_EQ(list.offsets, (std::vector<double> { 1520, 1270 }));

    // A new major whose row already sits in the top half of the viewport is left there.
    play(5);
    frames.pump();
    EXPECT_EQ(list.moves.back(), (test::Move { 1, 0.05, true }));
    // Segment 5 has its top at 200, above the middle of the 600 px viewport at 300, so no third
    // offset is recorded.
    EXPECT_EQ(list.offsets.size(), 2u);
}

TEST_F(ScriptFollowTest, ARowThatCannotBeMeasuredFallsBackToItsMajorAndAStaleRevealDoesNothing)
{
    show(groupedMajors);
    // Keeps the move to the major unfinished until `endGlides()`, so that further segments arrive
    // while it is in flight.
    list.holdGlides = true;
    play(1);
    ASSERT_TRUE(follow->jumping());
    play(2);
    EXPECT_EQ(list.moves.size(), 1u) << "the major's jump in flight reveals the latest row itself";

    // Another major starts a newer jump before the first one ends: the first one's reveal is stale.
    play(5);
    // Both rows can be measured now, so a reveal by the older jump would show as a second offset.
    list.anchorTops = { { "2", 700 }, { "5", 700 } };
    list.endGlides();
    frames.pump();
    EXPECT_EQ(list.offsets, std::vector<double> { 1520 }) << "only the newer jump's row";
    EXPECT_FALSE(follow->jumping());

    // A return to the top between a jump and its frame makes that jump's reveal stale too.
    list.holdGlides = false;
    list.offsets.clear();
    list.anchorTops.insert("1", 700);
    play(1);
    ASSERT_EQ(list.moves.back(), (test::Move { 0, 0.05, true }));
    // Comes after the move to the major but before the frame that would reveal segment 1, which is
    // why no offset may follow.
    follow->goToTop();
    frames.pump();
    EXPECT_TRUE(list.offsets.empty());
    follow->releaseHold();
    frames.pump();

    // Same major, row not measurable: the major is jumped to again.
    list.holdGlides = false;
    list.anchorTops.clear();
    play(6);
    EXPECT_EQ(list.moves.back(), (test::Move { 1, 0.05, true }));
}

TEST_F(ScriptFollowTest, ScrollingByHandStopsFollowingUntilThreeSecondsAfterItEnds)
{
    show(flatMajors);
    // Dragging and the wheel must pause alike. The second round uses segments 4 and 5, because a
    // segment already followed would not move the list again.
    for (const bool drag : { true, false }) {
        list.moves.clear();
        follow->gate().onScrollStart(drag);
        play(drag ? 2 : 4);
        follow->gate().onEnd({});
        time.advance(2900ms);
        play(drag ? 3 : 5);
        EXPECT_TRUE(list.moves.empty()) << (drag ? "drag" : "wheel");
        // 2900 + 100 ms completes the three seconds. The segment refused a moment ago is followed
        // now, so a refusal does not mark it as done.
        time.advance(100ms);
        play(drag ? 3 : 5);
        EXPECT_EQ(list.moves.size(), 1u) << (drag ? "drag" : "wheel");
    }
}

TEST_F(ScriptFollowTest, ASectionJumpWaitsForTheTabRunsOnceAndHoldsTheFollow)
{
    show(groupedMajors);
    // Hidden: left for later.
    follow->handleSectionJump(jump(1, 40.0005), QStringLiteral("L1"), false);
    frames.pump();
    EXPECT_TRUE(consumed.empty());

    // 40.0005 is half a millisecond off the second major's start at 40 and still finds it. The
    // second call carries the same nonce and adds neither a hold nor a move.
    follow->handleSectionJump(jump(1, 40.0005), QStringLiteral("L1"), true);
    follow->handleSectionJump(jump(1, 40.0005), QStringLiteral("L1"), true);
    EXPECT_EQ(holds, 1);
    frames.pump();
    EXPECT_EQ(consumed, std::vector<int> { 1 });
    EXPECT_EQ(list.moves, (std::vector<test::Move> { { 1, 0.05, false } }));

    // Held: playback does not move the list until released; the release follows after the frame.
    play(2);
    EXPECT_EQ(list.moves.size(), 1u);
    // Segment 2 was played during the hold, so the release goes back to its major, index 0.
    follow->releaseHold();
    frames.pump();
    test::drainEvents();
    EXPECT_EQ(list.moves.back(), (test::Move { 0, 0.05, true }));

    // Off by 0.002 s: consumed without a move. Another lecture's or tab's requests are not looked at.
    list.moves.clear();
    follow->handleSectionJump(jump(2, 40.002), QStringLiteral("L1"), true);
    frames.pump();
    // A request that matches no major is still consumed, so it does not stay pending.
    EXPECT_EQ(consumed, (std::vector<int> { 1, 2 }));
    SectionJumpRequest notes = jump(3, 40);
    notes.tab = SectionJumpTab::notes;
    follow->handleSectionJump(notes, QStringLiteral("L1"), true);
    follow->handleSectionJump(jump(4, 40), QStringLiteral("L2"), true);
    frames.pump();
    EXPECT_EQ(consumed, (std::vector<int> { 1, 2 }));
    EXPECT_TRUE(list.moves.empty());
}

TEST_F(ScriptFollowTest, ASectionJumpFindsTheSubsectionByIdOrFromAnotherTabByItsStart)
{
    show(groupedMajors);
    QList<qint64> flashed;
    QObject::connect(follow.get(), &ScriptFollow::arrivedAtSubsection, [&](qint64 id) { flashed.append(id); });
    follow->handleSectionJump(jump(1, 0, 102), QStringLiteral("L1"), true);
    frames.pump();
    // No subsection has the id 999, so the request is resolved by its seconds: 20.0004 is within
    // the tolerance of subsection 102, which starts at 20.
    SectionJumpRequest byStart = jump(2, 0, 999, 20.0004);
    byStart.fromOtherTab = true;
    follow->handleSectionJump(byStart, QStringLiteral("L1"), true);
    frames.pump();
    // Both requests end at the same block, given by its anchor key and the index of its major,
    // which is the fallback row for the list.
    EXPECT_EQ(list.placed, (std::vector<std::pair<QString, int>> { { "sub:102", 0 }, { "sub:102", 0 } }));
    EXPECT_EQ(flashed, (QList<qint64> { 102, 102 }));

    // Flat: the first segment at or after the seconds, at 30 %.
    show(flatMajors);
    // 25 s lies inside segment 3, but the first segment that starts at or after it is segment 4 at
    // 30 s, index 3.
    follow->handleSectionJump(jump(3, 40, std::nullopt, 25), QStringLiteral("L1"), true);
    frames.pump();
    EXPECT_EQ(list.moves, (std::vector<test::Move> { { 3, 0.3, false } }));
    // The last segment starts at 50 s, so nothing starts at or after 60 s.
    EXPECT_EQ(scriptIndexForSection(segments, 60), std::nullopt);
}

TEST_F(ScriptFollowTest, BackToTheTopHoldsTheFollowOnlyWhenItScrolled)
{
    show(flatMajors);
    follow->goToTop();
    EXPECT_EQ(list.topPaddings, std::vector<double> { 16 });
    EXPECT_TRUE(follow->gate().held());
    EXPECT_EQ(holds, 1);

    follow->releaseHold();
    // With no list attached nothing scrolls, so neither the gate nor the hook's count may change.
    list.isAttached = false;
    follow->goToTop();
    EXPECT_FALSE(follow->gate().held());
    EXPECT_EQ(holds, 1);
}

} // namespace
} // namespace tavoni
