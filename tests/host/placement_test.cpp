/*
 * Checks the arithmetic that decides where the window opens, using made-up monitors and no real
 * screen. defaultPlacement sizes a window from a work area alone. restorePlacement takes a stored
 * record verbatim, fits it into a work area that has changed, or falls back to that default. In
 * the other direction, placementToSave pairs a window with the work area of its nearest monitor,
 * and encodePlacement and decodePlacement turn such a record into bytes and back.
 */
#include "host/placement.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavoni::host {

// GoogleTest finds this through argument-dependent lookup, which does not search the unnamed
// namespace, so it stays outside it. Without it a failed comparison would not show readable
// coordinates.
void PrintTo(const Rect &r, std::ostream *os)
{
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

void PrintTo(const Placement &p, std::ostream *os)
{
    PrintTo(p.rect, os);
    *os << (p.restored ? " restored" : " default") << (p.maximised ? " maximised" : "");
}

namespace {

// Kept as qint64 so that sums and differences with these limits do not overflow in the test
// itself.
constexpr qint64 kInt32Min = std::numeric_limits<qint32>::min();
constexpr qint64 kInt32Max = std::numeric_limits<qint32>::max();

// Turns a position and size into edges. Right and bottom are exclusive: width is right minus left,
// with no extra one.
Rect sized(qint64 left, qint64 top, qint64 width, qint64 height)
{
    return { left, top, left + width, top + height };
}

// A 1920 x 1080 monitor at the origin with a 40 px panel at the bottom.
const Monitor kLaptop { sized(0, 0, 1920, 1080), sized(0, 0, 1920, 1040) };
// A second monitor to the right whose panel sits at the top.
const Monitor kRightMonitor { sized(1920, 0, 2560, 1440), sized(1920, 32, 2560, 1408) };

Monitors twoMonitors()
{
    // The number after the list is the index of the primary monitor, here the laptop.
    return { { kLaptop, kRightMonitor }, 0 };
}

TEST(DefaultPlacement, IsThreeQuartersHighOneAndAHalfTimesAsWideAndCentred)
{
    struct Case
    {
        const char *what;
        Rect workArea;
        Rect expected;
    };
    // For 1920 x 1040 the height is 1040 * 3/4 = 780, the width 780 * 3/2 = 1170, and the corner
    // (1920 - 1170) / 2 = 375 and (1040 - 780) / 2 = 130. Sizes round halves up, 547.5 to 548, but
    // the centring drops them: in the last case (1920 - 1179) / 2 = 370.5 gives 370.
    const Case cases[] = {
        { "1920 x 1040", sized(0, 0, 1920, 1040), sized(375, 130, 1170, 780) },
        { "halves round away from zero", sized(0, 0, 1366, 730), sized(272, 91, 822, 548) },
        { "raised to the minimum height, width lowered to the area", sized(0, 0, 800, 600), sized(0, 30, 800, 540) },
        { "an area under the minimum is the limit", sized(0, 0, 640, 480), sized(0, 0, 640, 480) },
        { "the area's offset counts", sized(0, 32, 1920, 1048), sized(370, 163, 1179, 786) },
    };
    for (const Case &c : cases) {
        // The monitor runs from the origin to the far corner of the work area, so it counts as the
        // one at the origin even when the area itself starts at 32.
        const Monitors monitors { { { sized(0, 0, c.workArea.right, c.workArea.bottom), c.workArea } }, 0 };
        EXPECT_EQ(defaultPlacement(monitors), (Placement { c.expected, false, false })) << c.what;
    }
}

TEST(DefaultPlacement, UsesTheMonitorAtTheOriginBeforeThePrimary)
{
    const Monitors originIsSecond { { kRightMonitor, kLaptop }, 0 };
    EXPECT_EQ(defaultPlacement(originIsSecond).rect, sized(375, 130, 1170, 780));

    const Monitor farAway { sized(5000, 0, 1920, 1080), sized(5000, 0, 1920, 1040) };
    // With no monitor at the origin the primary decides, here index 1: 5000 + 375 = 5375.
    const Monitors noneAtOrigin { { kRightMonitor, farAway }, 1 };
    EXPECT_EQ(defaultPlacement(noneAtOrigin).rect, sized(5375, 130, 1170, 780));
}

TEST(RestorePlacement, TakesASoundRecordAndFallsBackToTheDefaultOtherwise)
{
    const Placement fallback = defaultPlacement(twoMonitors());
    const Rect laptopWork = kLaptop.workArea;
    const Rect window = sized(100, 100, 1000, 700);
    struct Case
    {
        const char *what;
        std::optional<PlacementRecord> record;
        Placement expected;
    };
    // The record's window is judged by a strip along its top edge, where a user would grip it. At
    // left -781 a 900 wide window ends at 119 and is refused; at -780 it ends at 120 and is taken,
    // although most of it is off screen. In height the strip is 32: from -17 it reaches down to
    // 15, which is too little. The 200000 wide window has its strip in view, so its size alone
    // rules it out.
    const Case cases[] = {
        { "nothing stored", std::nullopt, fallback },
        { "same work area: verbatim", PlacementRecord { window, laptopWork, false }, { window, true, false } },
        { "maximised comes back maximised", PlacementRecord { window, laptopWork, true }, { window, true, true } },
        { "on the second monitor", PlacementRecord { sized(2000, 100, 900, 600), kRightMonitor.workArea, false },
            { sized(2000, 100, 900, 600), true, false } },
        { "zero width", PlacementRecord { sized(100, 100, 0, 700), laptopWork, false }, fallback },
        { "negative height", PlacementRecord { { 100, 800, 900, 100 }, laptopWork, false }, fallback },
        { "on a monitor that is gone",
            PlacementRecord { sized(5000, 100, 900, 600), sized(4480, 0, 1920, 1040), false }, fallback },
        { "grip strip 119 wide inside the work area", PlacementRecord { sized(-781, 100, 900, 600), laptopWork, false },
            fallback },
        { "grip strip 120 wide inside the work area", PlacementRecord { sized(-780, 100, 900, 600), laptopWork, false },
            { sized(-780, 100, 900, 600), true, false } },
        { "top 15 above the work area's bottom", PlacementRecord { sized(100, 1025, 900, 600), laptopWork, false },
            fallback },
        { "top edge 17 above the work area: 15 of the strip inside",
            PlacementRecord { sized(100, -17, 900, 600), laptopWork, false }, fallback },
        { "int32 extremes", PlacementRecord { { kInt32Min, kInt32Min, kInt32Max, kInt32Max }, laptopWork, false },
            fallback },
        { "absurdly far", PlacementRecord { sized(100, 100, 200000, 700), laptopWork, false }, fallback },
    };
    for (const Case &c : cases)
        EXPECT_EQ(restorePlacement(c.record, twoMonitors()), c.expected) << c.what;
}

TEST(RestorePlacement, FitsTheWindowIntoAWorkAreaThatChanged)
{
    struct Case
    {
        const char *what;
        Rect stored;
        Rect workNow;
        Rect expected;
    };
    // Size comes first, then position. A window of 800 x 600 at (1100, 500) would end at (1900,
    // 1100), so in a 1600 x 860 area it moves to (800, 260). The minimum of 720 x 540 is applied
    // before the limit of the area, so a 700 x 500 area wins over it.
    const Case cases[] = {
        { "shrunk and moved into a smaller area", sized(100, 100, 1600, 900), sized(0, 0, 1280, 680),
            sized(0, 0, 1280, 680) },
        { "pushed back from the right and bottom", sized(1100, 500, 800, 600), sized(0, 0, 1600, 860),
            sized(800, 260, 800, 600) },
        { "kept right of a panel that moved to the left", sized(0, 100, 800, 600), sized(64, 0, 1856, 1080),
            sized(64, 100, 800, 600) },
        { "raised to the minimum size", sized(100, 100, 500, 400), sized(0, 0, 1920, 1000), sized(100, 100, 720, 540) },
        { "never larger than the area, even below the minimum", sized(0, 0, 900, 700), sized(0, 0, 700, 500),
            sized(0, 0, 700, 500) },
    };
    for (const Case &c : cases) {
        const Monitors monitors { { { sized(0, 0, 1920, 1080), c.workNow } }, 0 };
        // This stored work area differs from workNow in all the cases, which is what calls for
        // fitting; with equal areas the window would come back verbatim. The maximised flag has to
        // survive the fitting.
        const PlacementRecord record { c.stored, sized(0, 0, 1920, 1040), true };
        EXPECT_EQ(restorePlacement(record, monitors), (Placement { c.expected, true, true })) << c.what;
    }
}

TEST(PlacementRecord, IsNineLittleEndianInt32AndNothingElse)
{
    const PlacementRecord record { { -8, 30, 1000, 700 }, { 0, 0, 1920, 1040 }, true };
    const QByteArray bytes = encodePlacement(record);
    ASSERT_EQ(bytes.size(), 36);
    // Left and top lead the record, low byte first: -8 is f8ffffff and 30 is 1e000000.
    EXPECT_EQ(bytes.first(8), QByteArray::fromHex("f8ffffff1e000000"));
    EXPECT_EQ(bytes.last(4), QByteArray::fromHex("01000000"));
    EXPECT_EQ(decodePlacement(bytes), record);

    // Only exactly 36 bytes decode; one less, one more or none gives no record.
    EXPECT_FALSE(decodePlacement(bytes.first(35)));
    EXPECT_FALSE(decodePlacement(bytes + '\0'));
    EXPECT_FALSE(decodePlacement(QByteArray()));

    QByteArray anyNonZero = bytes;
    // The flag follows eight numbers of four bytes, so it starts at byte 32. Encoding writes 1,
    // but decoding takes 7 as true too.
    anyNonZero[32] = 7;
    EXPECT_TRUE(decodePlacement(anyNonZero)->maximised);
}

// The second window spans 1300 to 2200, with 620 px on the laptop and 280 on the right monitor, so
// the larger share decides. The third touches neither: it is 120 px below the laptop but 920 px
// left of the other monitor.
TEST(PlacementToSave, RecordsTheWorkAreaOfTheNearestMonitor)
{
    EXPECT_EQ(placementToSave(sized(2000, 100, 900, 600), false, twoMonitors())->workArea, kRightMonitor.workArea);
    // Mostly on the laptop, a little on the right monitor.
    EXPECT_EQ(placementToSave(sized(1300, 100, 900, 600), true, twoMonitors())->workArea, kLaptop.workArea);
    // Off every monitor: the closest one.
    EXPECT_EQ(placementToSave(sized(100, 1200, 900, 600), false, twoMonitors())->workArea, kLaptop.workArea);
    EXPECT_EQ(placementToSave(sized(3000, 1500, 900, 600), false, twoMonitors())->workArea, kRightMonitor.workArea);
    // Without a monitor there is no work area to record, so there is nothing to save.
    EXPECT_FALSE(placementToSave(sized(0, 0, 900, 600), false, Monitors {}));
}

TEST(MinimumClientSize, Is720By540LoweredToTheWorkArea)
{
    EXPECT_EQ(minimumClientSize(sized(0, 0, 1920, 1040)), sized(0, 0, 720, 540));
    // Each side is lowered by itself: a narrow area cuts the width to 640 and leaves the height at
    // 540, with no ratio kept.
    EXPECT_EQ(minimumClientSize(sized(0, 0, 640, 1040)), sized(0, 0, 640, 540));
    EXPECT_EQ(minimumClientSize(sized(0, 0, 1920, 480)), sized(0, 0, 720, 480));
}

} // namespace
} // namespace tavoni::host
