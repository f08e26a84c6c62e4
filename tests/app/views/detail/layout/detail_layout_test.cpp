/*
 * Checks how a window's width, the stored pane width, the previous shape and the collapse and tour
 * flags become a DetailLayout, and what is derived from it, including the reading width entry of
 * the menu. The decision is a plain function that keeps no state: a caller passes the last shape
 * back in, and the gap between the two thresholds depends on that.
 */
#include "app/theme/app_icons.h"
#include "app/views/detail/layout/detail_layout.h"
#include "app/views/detail/menu/reading_width_menu.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using Shape = DetailShape;

/// The shapes a window passes through while its width is swept from `from` to `to` one pixel at a time, each
/// decision fed the one before.
struct Sweep
{
    // The pane width as stored, before any limit is applied.
    double pane;
    double from;
    double to;
    /// The first width at which the shape differs from the start.
    double turnsAt;
};

// A wide screen holds down to 480 plus the pane's width, and a phone turns wide 40 later: for 360
// these are 840 and 880, so the fall back shows at 839. Without the gap a window dragged around
// one width would flip at every pixel. For this decision a pane counts as at most 360, which is
// why the row with 700 turns at 880 too.
TEST(DetailLayoutTest, AWindowTurnsWideHigherThanItFallsBack)
{
    const Sweep sweeps[] = {
        { 360, 800, 1000, 880 }, // widened from phone
        { 360, 1000, 700, 839 }, // narrowed from wide
        { 300, 700, 1000, 820 }, { 300, 1000, 700, 779 },
        { 200, 700, 1000, 820 }, // below the smallest pane: treated as 300
        { 700, 700, 1000, 880 }, // above the widest: treated as 560
    };
    for (const Sweep &sweep : sweeps) {
        SCOPED_TRACE(testing::Message() << sweep.pane << ": " << sweep.from << " -> " << sweep.to);
        const double step = sweep.to > sweep.from ? 1 : -1;
        std::optional<Shape> shape;
        std::optional<Shape> start;
        // Stays -1 when the shape never changes, which no expected width equals.
        double turned = -1;
        for (double w = sweep.from; step > 0 ? w <= sweep.to : w >= sweep.to; w += step) {
            // The first step has no previous shape, so it settles the starting shape by the lower
            // threshold; from then on each result is the next call's input.
            shape = detailLayout(true, shape, false, w, sweep.pane).shape;
            if (!start)
                start = shape;
            else if (shape != start && turned < 0)
                turned = w;
        }
        EXPECT_EQ(turned, sweep.turnsAt);
    }
}

// While wide, the pane gets what the reading side's 480 leaves, up to its stored width: a body of
// 900 leaves 420 of the stored 560. At 840 it is down to 360, the last width at which this stored
// pane still stays wide.
TEST(DetailLayoutTest, ThePaneGivesWayBeforeTheScreenFallsBack)
{
    struct Case
    {
        double stored;
        double body;
        double pane;
    };
    const Case cases[] = {
        { 560, 1000, 520 },
        { 560, 900, 420 },
        { 560, 850, 370 },
        { 560, 840, 360 },
        { 560, 1100, 560 },
        { 450, 930, 450 },
        { 300, 900, 300 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " at " << c.body);
        const DetailLayout layout = detailLayout(true, Shape::wideOpen, false, c.body, c.stored);
        EXPECT_EQ(layout.paneWidth, c.pane);
        EXPECT_EQ(layout.shape, Shape::wideOpen);
    }
}

TEST(DetailLayoutTest, CollapseTourAndFirstBuild)
{
    // Folding the pane away never makes a phone of a wide window.
    EXPECT_EQ(detailLayout(true, Shape::wideOpen, true, 900, 360).shape, Shape::wideCollapsed);
    // 860 lies between 840 and 880, so a phone stays a phone and the collapse flag does not change
    // that.
    EXPECT_EQ(detailLayout(true, Shape::phone, true, 860, 360).shape, Shape::phone);
    // The tour's card at the side keeps the screen a phone at any width.
    EXPECT_EQ(detailLayout(true, Shape::wideOpen, false, 1600, 360, true).shape, Shape::phone);
    // Without a previous shape the lower threshold holds.
    EXPECT_EQ(detailLayout(true, std::nullopt, false, 850, 360).shape, Shape::wideOpen);
    // With the first argument false the previous phone shape does not hold the window back: 850
    // turns wide, although a phone would otherwise wait for 880.
    EXPECT_EQ(detailLayout(false, Shape::phone, false, 850, 360).shape, Shape::wideOpen);
}

TEST(DetailLayoutTest, DerivedValuesAndTextForm)
{
    // 599 and 600 sit on either side of the width from which a phone layout caps its text column.
    // A wide layout reads wide without a cap, here with 880 - 360 = 520 for the reading side.
    const DetailLayout narrow = detailLayout(true, Shape::phone, false, 599, 360);
    EXPECT_FALSE(narrow.capsReadingWidth());
    EXPECT_FALSE(narrow.readsWide());
    const DetailLayout capped = detailLayout(true, Shape::phone, false, 600, 360);
    EXPECT_EQ(capped.shape, Shape::phone);
    EXPECT_TRUE(capped.capsReadingWidth());
    EXPECT_TRUE(capped.readsWide());
    const DetailLayout wide = detailLayout(true, Shape::wideOpen, false, 880, 360);
    EXPECT_TRUE(wide.isWide());
    EXPECT_FALSE(wide.capsReadingWidth());
    EXPECT_TRUE(wide.readsWide());
    EXPECT_EQ(wide.toString(), QStringLiteral("DetailLayout(DetailShape.wideOpen, body=880, pane=360)"));
    EXPECT_EQ(wide, (DetailLayout { Shape::wideOpen, 880, 360 }));
    EXPECT_NE(wide, (DetailLayout { Shape::wideOpen, 880, 361 }));
    // The margins at both sides come off the width: 1280 - 10 - 20 = 1250.
    EXPECT_EQ((DetailViewport { QSizeF(1280, 800), QMarginsF(10, 0, 20, 0) }).bodyWidth(), 1250);
}

// Whether the entry exists depends on the layout alone, so each layout is tried in both modes; the
// mode decides nothing but the check mark. No layout at all gives no entry.
TEST(ReadingWidthMenuTest, TheEntryIsOfferedWhereTheColumnCanWidenAndCheckedOnlyInWideMode)
{
    const struct
    {
        const char *name;
        std::optional<DetailLayout> layout;
        bool offered;
    } cases[] = {
        { "outside a detail screen", std::nullopt, false },
        { "phone 599", DetailLayout { Shape::phone, 599, 360 }, false },
        { "phone 600", DetailLayout { Shape::phone, 600, 360 }, true },
        { "wide open", DetailLayout { Shape::wideOpen, 900, 360 }, true },
        { "wide collapsed", DetailLayout { Shape::wideCollapsed, 880, 360 }, true },
    };
    for (const auto &c : cases) {
        for (ReadingWidthMode mode : { ReadingWidthMode::readable, ReadingWidthMode::wide }) {
            const std::optional<AppMenuEntry> entry = ReadingWidthMenu::entry(c.layout, mode);
            ASSERT_EQ(entry.has_value(), c.offered) << c.name;
            if (!entry)
                continue;
            EXPECT_EQ(entry->label, QStringLiteral("넓게 보기"));
            EXPECT_EQ(entry->value, QVariant(QStringLiteral("readingWidth")));
            EXPECT_EQ(entry->icon, iconGlyph(IconRole::readingWidth));
            EXPECT_FALSE(entry->destructive);
            EXPECT_FALSE(entry->dividerBefore);
            EXPECT_EQ(entry->selected, std::optional(mode == ReadingWidthMode::wide)) << c.name;
        }
    }
}

} // namespace
} // namespace tavoni
