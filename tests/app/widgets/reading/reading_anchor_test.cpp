/*
 * Tests the two halves of keeping a reader's place on plain numbers, without a window.
 * readingAnchorIn walks a tree of boxes and picks the one being read, with a spot that describes
 * how it lies against the list's top edge. readingPlaceShift takes such a spot and the box's new
 * top and height, and tells how far to scroll so that the place is kept.
 */
#include "app/widgets/reading/reading_place_keeper.h"

#include <gtest/gtest.h>

#include <string>

namespace tavoni {
namespace {

// A laid-out box of a list 400 px high, written as it would be measured: its top below the list's top edge and
// its height (none when it is not laid out).
struct Box
{
    std::string name;
    double top = 0;
    std::optional<double> height = 0;
    // A vector may hold the type that is still being defined. The empty default lets a case leave
    // the children out.
    std::vector<Box> children = {};
    bool verticalList = false;
};

// The view of the tree that the search works through. Its nodes are pointers into the Box values,
// so those must outlive the anchor that is found.
struct BoxTree
{
    using Node = const Box *;

    std::vector<const Box *> children(const Box *box) const
    {
        std::vector<const Box *> out;
        for (const Box &child : box->children)
            out.push_back(&child);
        return out;
    }
    // Measured from the list's edge at every depth, not from the parent: the title of a card at
    // -100 is itself at -100.
    std::optional<double> topOf(const Box *box) const { return box->top; }
    std::optional<double> heightOf(const Box *box) const { return box->height; }
    bool isVerticalList(const Box *box) const { return box->verticalList; }
};

constexpr double kListHeight = 400;

TEST(ReadingAnchorTest, TheAnchorIsTheDeepestBoxAcrossTheTopEdgeOrTheFirstOneBelowAGap)
{
    struct Case
    {
        const char *what;
        std::vector<Box> rows;
        std::optional<std::string> anchor;
        ReadingSpot spot = {};
    };
    // In the first case the card spans the edge, and so does its child "second", from -30 to 60.
    // 30 of its 90 px lie above, so the spot is proportional with a fraction of 1/3. In the gap
    // case no paragraph spans the edge, so the next one is taken by its top alone, 10 px below. A
    // box whose top is exactly 0 counts as across the edge, with nothing above it.
    const Case cases[] = {
        { "a paragraph of a card cut by the edge",
            { { "card", -100, 300,
                  { { "title", -100, 40 }, { "first", -60, 30 }, { "second", -30, 90 }, { "third", 60, 90 } } },
                { "next card", 200, 300 } },
            "second", { -30, true, 30.0 / 90 } },
        { "the edge in the gap between two paragraphs of a card",
            { { "card", -100, 300, { { "first", -100, 80 }, { "second", 10, 90 } } } }, "second", { 10, false, 0 } },
        { "the edge between rows: the highest row below it, whatever the child order",
            { { "above", -120, 100 }, { "lower", 30, 100 }, { "higher", 4, 20 }, { "same top, later", 4, 50 } },
            "higher", { 4, false, 0 } },
        { "a list at its very top",
            { { "first card", 0, 200, { { "title", 0, 40 }, { "body", 40, 160 } } }, { "second card", 200, 200 } },
            "title", { 0, true, 0 } },
        { "a list inside a card is not looked into",
            { { "card", -50, 400, { { "inner list", -50, 300, { { "inner row", -50, 100 } }, true } } } }, "card",
            { -50, true, 50.0 / 400 } },
        { "boxes not laid out are passed over", { { "hidden", -10, std::nullopt }, { "shown", -5, 50 } }, "shown",
            { -5, true, 5.0 / 50 } },
        { "nothing within the list", { { "above", -300, 100 }, { "below", kListHeight, 100 } }, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Holds its own copy of the rows for the whole pass, because the anchor's node points into
        // it.
        const Box list { "list", 0, kListHeight, c.rows };
        const auto anchor = readingAnchorIn(BoxTree {}, &list, kListHeight);
        ASSERT_EQ(anchor.has_value(), c.anchor.has_value());
        if (!anchor)
            continue;
        EXPECT_EQ(anchor->node->name, *c.anchor);
        EXPECT_DOUBLE_EQ(anchor->spot.top, c.spot.top);
        EXPECT_EQ(anchor->spot.proportional, c.spot.proportional);
        EXPECT_DOUBLE_EQ(anchor->spot.fraction, c.spot.fraction);
    }
}

TEST(ReadingAnchorTest, TheShiftPutsTheSameShareAboveTheEdgeOrTheSameTopAndIgnoresHalfPixels)
{
    struct Case
    {
        const char *what;
        ReadingSpot spot;
        double top;
        double height;
        std::optional<double> shift;
    };
    // For a proportional spot the share is applied to the new height: a third of 60 px is 20, so
    // the top belongs at -20; it is at -10, and the shift is 10. With 150 px it belongs at -50 and
    // is at -30, which gives 20. Otherwise the old top is the goal: 12 - 40 = -28. A difference of
    // 0.4 gives no shift, while exactly 0.5 still does.
    const Case cases[] = {
        { "a third above, the paragraph now shorter and lower", { -30, true, 1.0 / 3 }, -10, 60, 10 },
        { "a third above, the paragraph now taller", { -30, true, 1.0 / 3 }, -30, 150, 20 },
        { "a row below the edge moved up", { 40, false, 0 }, 12, 80, -28 },
        { "off by less than half a pixel", { 40, false, 0 }, 40.4, 80, std::nullopt },
        { "off by half a pixel", { 40, false, 0 }, 39.5, 80, -0.5 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<double> shift = readingPlaceShift(c.spot, c.top, c.height);
        ASSERT_EQ(shift.has_value(), c.shift.has_value());
        if (shift) {
            EXPECT_NEAR(*shift, *c.shift, 1e-9);
        }
    }
}

} // namespace
} // namespace tavoni
