/*
 * Moves a simulated pointer over an AppIconButton and checks when its tooltip is visible. Each
 * move drains the event loop, so hover changes are handled before the next step looks at the hint.
 */
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QTest>

namespace tavoni {
namespace {

using test::spinUntil;

class ToolTipUiTest : public test::WidgetWindow
{
protected:
    bool tipShown() const
    {
        // The text item may not exist before the hint is first shown, so a missing item counts as
        // not shown.
        QQuickItem *tip = findInWindow("tipText");
        return tip && tip->isVisible();
    }
    void moveTo(QPoint at)
    {
        QTest::mouseMove(&window, at);
        test::drainEvents();
    }
};

TEST_F(ToolTipUiTest, APressOnItsControlHidesTheHintUntilThePointerLeavesAndComesBack)
{
    ASSERT_TRUE(load("property int clicks: 0\n"
                     "AppIconButton { objectName: \"button\"; x: 200; y: 200; icon: \"x\"; tooltip: \"더 보기\";\n"
                     "  onClicked: clicks++ }"));
    const QPoint on = centreOf(find("button"));
    // Starting away from the button makes the next move a real entry, which is what brings up the
    // hint.
    moveTo(QPoint(20, 20));
    moveTo(on);
    ASSERT_TRUE(spinUntil([&] { return tipShown(); })) << "the hint shows while hovered";

    click(on);
    EXPECT_EQ(root->property("clicks").toInt(), 1);
    EXPECT_FALSE(tipShown()) << "the press put it away";
    // Waits in real time, so that a hint that would come back after a hover delay gets the chance
    // to do so.
    QTest::qWait(800);
    EXPECT_FALSE(tipShown()) << "and it stays away while the pointer rests on the control";

    moveTo(QPoint(20, 20));
    moveTo(on);
    EXPECT_TRUE(spinUntil([&] { return tipShown(); })) << "the pointer came back";
}

} // namespace
} // namespace tavoni
