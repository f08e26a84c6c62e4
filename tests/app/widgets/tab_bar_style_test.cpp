/*
 * Checks how the end of a tab bar is laid out from the overlays it is given, along with button
 * widths and tint colours. The first overlay's label chooses between an icon button and a labelled
 * row, and a second overlay appears only in the labelled row.
 */
#include "app/widgets/app_tab_bar_style.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(AppTabBarStyleTest, TheFirstOverlaysLabelDecidesWhatStandsAtTheEnd)
{
    struct Case
    {
        const char *name;
        bool hasOverlay;
        const char *label;
        bool placeholder;
        bool hasSecond;
        // Fields a case does not name keep the struct's defaults, so every row also states what
        // must stay unset.
        AppTabBarTrailing trailing;
    } cases[] = {
        { "nothing", false, "", false, false, {} },
        { "a second overlay alone is not shown", false, "", false, true, {} },
        { "icon button", true, "", false, false, { .iconButtonShown = true, .stripEndGap = 52 } },
        { "a placeholder keeps the icon button's room empty", true, "", true, false, { .stripEndGap = 52 } },
        { "an icon button ignores the second overlay", true, "", false, true,
            { .iconButtonShown = true, .stripEndGap = 52 } },
        { "labelled", true, "목차", false, false, { .labelled = true, .rowEndMargin = 8 } },
        { "labelled with the second before it", true, "목차", false, true,
            { .labelled = true, .rowEndMargin = 8, .secondShown = true } },
        { "a labelled placeholder stays in the labelled row", true, "목차", true, false,
            { .labelled = true, .rowEndMargin = 8 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AppTabBarTrailing trailing
            = appTabBarTrailing(c.hasOverlay, QString::fromUtf8(c.label), c.placeholder, c.hasSecond);
        // Fields are compared one by one so that a failure names the one that differs.
        EXPECT_EQ(trailing.labelled, c.trailing.labelled);
        EXPECT_EQ(trailing.iconButtonShown, c.trailing.iconButtonShown);
        EXPECT_EQ(trailing.stripEndGap, c.trailing.stripEndGap);
        EXPECT_EQ(trailing.rowEndMargin, c.trailing.rowEndMargin);
        EXPECT_EQ(trailing.secondShown, c.trailing.secondShown);
    }
}

TEST(AppTabBarStyleTest, LabelledButtonsHugTheirContentAndPlaceholdersKeepAnIconButtonsRoom)
{
    // A real button adds 16 px to its content, 60 + 16 = 76. A placeholder ignores the content
    // width and stays at 52, the same room the icon button cases reserve.
    EXPECT_EQ(appTabBarLabelledButtonWidth(false, 60), 76);
    EXPECT_EQ(appTabBarLabelledButtonWidth(true, 60), 52);
    EXPECT_EQ(appTabBarLabelledButtonWidth(true, 0), 52);

    AppTabBarStyle style;
    EXPECT_EQ(style.tint(true), QColor(0x10, 0xB9, 0x81));
    EXPECT_EQ(style.tint(false), QColor(0x6E, 0x6E, 0x6E));
}

} // namespace
} // namespace tavoni
