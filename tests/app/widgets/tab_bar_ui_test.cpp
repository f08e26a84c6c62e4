/*
 * Loads small QML scenes with AppTabBar into a test window and checks taps, widths and overlays on
 * the finished items. Tabs are looked up by names such as tab0 or tab2, and since several bars in
 * one scene reuse those names, findIn narrows a search to one bar. The expected numbers follow
 * from bars that are 400 wide.
 */
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QColor>

namespace tavoni {
namespace {

class TabBarUiTest : public test::WidgetWindow
{
};

TEST_F(TabBarUiTest, EveryTapReachesItsTabSelectedOrNot)
{
    ASSERT_TRUE(
        load("property var taps: []\n"
             "AppTabBar { objectName: \"bar\"; width: 400\n"
             "  tabs: [ AppTab { label: \"강의\"; selected: true; onTapped: taps = taps.concat([\"lectures\"]) },\n"
             "          AppTab { label: \"채팅\"; onTapped: taps = taps.concat([\"chats\"]) } ] }"));
    click(find("tab0"));
    click(find("tab1"));
    EXPECT_EQ(
        root->property("taps").toStringList(), QStringList({ QStringLiteral("lectures"), QStringLiteral("chats") }));
    // Two tabs in a bar 400 wide get 400 / 2 = 200 each, whatever the length of their labels.
    EXPECT_DOUBLE_EQ(find("tab0")->width(), 200) << "underlined tabs share the width equally";
}

TEST_F(TabBarUiTest, SegmentsEndWithAGapAndOverlaysKeepTheirRoom)
{
    ASSERT_TRUE(
        load("AppTabBar { objectName: \"segments\"; width: 400; segmented: true\n"
             "  tabs: [ AppTab { label: \"노트\"; selected: true }, AppTab { label: \"스크립트\" }, "
             "AppTab { label: \"요약\" } ] }\n"
             "AppTabBar { objectName: \"withIcon\"; y: 100; width: 400\n"
             "  tabs: [ AppTab { label: \"강의\" } ]\n"
             "  overlay: AppTabBarOverlay { icon: AppIcons.expanded; placeholder: true }\n"
             "  secondOverlay: AppTabBarOverlay { icon: AppIcons.copy; label: \"복사\"; key: \"second\" } }\n"
             "AppTabBar { objectName: \"withLabel\"; y: 200; width: 400\n"
             "  tabs: [ AppTab { label: \"강의\" } ]\n"
             "  overlay: AppTabBarOverlay { icon: AppIcons.expanded; label: \"목차\"; key: \"toc\"; active: true "
             "} }"));
    QQuickItem *third = findIn(find("segments"), "tab2");
    ASSERT_TRUE(third);
    QQuickItem *row = third->parentItem();
    // What is left of the row after the right edge of its last segment. A row that put gaps only
    // between segments would give 0 here.
    EXPECT_DOUBLE_EQ(row->implicitWidth() - (third->x() + third->width()), 4) << "a gap follows the last segment too";

    QQuickItem *withIcon = find("withIcon");
    EXPECT_FALSE(findIn(withIcon, "tabBarIconButton")->isVisible()) << "a placeholder is not drawn";
    EXPECT_DOUBLE_EQ(findIn(withIcon, "tab0")->width(), 400 - 52) << "but its room stays empty";
    // A labelled overlay is found by its key, as "toc" is below, so null means that no item was
    // made for this one.
    EXPECT_EQ(find("second"), nullptr) << "an unlabelled overlay ignores the second one";

    QQuickItem *toc = find("toc");
    ASSERT_TRUE(toc);
    EXPECT_EQ(findIn(toc, "tabBarButtonLabel")->property("color").value<QColor>(), QColor(0x10, 0xB9, 0x81));
    // The button's top right corner in scene coordinates, expected at 400 - 8 = 392, give or take
    // half a pixel.
    EXPECT_NEAR(toc->mapToScene(QPointF(toc->width(), 0)).x(), 400 - 8, 0.5);
}

} // namespace
} // namespace tavoni
