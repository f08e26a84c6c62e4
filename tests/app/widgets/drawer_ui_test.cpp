/*
 * Checks a side drawer over a page: which taps close it, which reach the page beneath, where its
 * panel rests when closed and how it moves with and without reduced motion. The fixture puts a
 * source under the test's control into the motion provider before any drawer is loaded. The page
 * counts taps beneath and close requests, and it is the page that sets "open" to false on a
 * request. Tests load a drawer, tap or change a property, and then read the counters or the
 * panel's position.
 */
#include "app/theme/app_motion.h"
#include "app/theme/reduced_motion_source.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_reduced_motion.h"
#include "tests/support/event_loop.h"

namespace tavoni {
namespace {

class DrawerUiTest : public test::WidgetWindow
{
protected:
    DrawerUiTest() { container.read(appMotionProvider)->setSource(&motion); }

    /// A drawer over a page that counts its taps; `more` goes into the drawer's declaration (its panel's content).
    QQuickItem *loadDrawer(const char *role, bool open, const QByteArray &more = {})
    {
        // The page's MouseArea is declared before the drawer and so lies under it; it counts only
        // taps that the drawer lets through. Each load starts both counters at 0.
        return load(QByteArray("property int beneath: 0\nproperty int closes: 0\n"
                               "MouseArea { anchors.fill: parent; onClicked: parent.beneath++ }\n"
                               "AppSideDrawer { objectName: \"drawer\"; anchors.fill: parent; panelWidth: 200; role: ")
            + role + "; open: " + (open ? "true" : "false") + "\nonCloseRequested: { parent.closes++; open = false }\n"
            + more + " }");
    }
    int beneath() const { return root->property("beneath").toInt(); }
    int closes() const { return root->property("closes").toInt(); }

    ManualReducedMotion motion;
};

TEST_F(DrawerUiTest, TapsOnTheBarrierCloseAndReachBeneathByRole)
{
    struct Case
    {
        const char *name;
        const char *role;
        bool open;
        // An open drawer asks to be closed once in either role; the roles differ only in whether
        // the same tap also reaches the page. A closed drawer must let taps through in both.
        int closes;
        int beneath;
    } cases[] = {
        { "closed companion passes the tap", "AppDrawerRole.Companion", false, 0, 1 },
        { "open companion closes and passes the tap", "AppDrawerRole.Companion", true, 1, 1 },
        { "closed blocking passes the tap", "AppDrawerRole.Blocking", false, 0, 1 },
        { "open blocking closes and keeps the tap", "AppDrawerRole.Blocking", true, 1, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loadDrawer(c.role, c.open));
        click(QPoint(500, 240)); // on the barrier, clear of the 200 px panel
        EXPECT_EQ(closes(), c.closes);
        EXPECT_EQ(beneath(), c.beneath);
    }
}

TEST_F(DrawerUiTest, TapsInsideTheOpenPanelNeitherCloseItNorReachBeneath)
{
    struct Case
    {
        const char *role;
        const char *side;
    } cases[] = {
        { "AppDrawerRole.Blocking", "AppDrawerSide.Left" },
        { "AppDrawerRole.Companion", "AppDrawerSide.Left" },
        { "AppDrawerRole.Blocking", "AppDrawerSide.Right" },
        { "AppDrawerRole.Companion", "AppDrawerSide.Right" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + c.side);
        // The panel holds one tappable row at its top; the rest of it is bare.
        ASSERT_TRUE(loadDrawer(c.role, true,
            QByteArray("side: ") + c.side
                + "\nRectangle { objectName: \"row\"; width: 200; height: 40; property int taps: 0\n"
                  "MouseArea { anchors.fill: parent; onClicked: parent.taps++ } }"));
        // The panel is reached through the drawer's own property, since its position depends on
        // the side under test.
        QQuickItem *panel = find("drawer")->property("panel").value<QQuickItem *>();
        QQuickItem *row = find("row");
        ASSERT_TRUE(panel && row);

        // The row covers only the top 40 px, so the centre of the panel is bare and has no handler
        // of its own to take the tap.
        click(centreOf(panel));
        EXPECT_EQ(closes(), 0) << "a tap on the bare panel";
        EXPECT_EQ(beneath(), 0) << "a tap on the bare panel";

        click(row);
        EXPECT_EQ(row->property("taps").toInt(), 1);
        EXPECT_EQ(closes(), 0) << "a tap on the panel's content";
        EXPECT_EQ(beneath(), 0) << "a tap on the panel's content";
        EXPECT_TRUE(find("drawer")->property("open").toBool()) << "the drawer stays open";
    }
}

TEST_F(DrawerUiTest, AClosedPanelSitsOutOfViewAndTakesNoInput)
{
    ASSERT_TRUE(load("TocDrawerShell { objectName: \"toc\"; anchors.fill: parent; open: false }"));
    QQuickItem *panel = find("toc")->property("panel").value<QQuickItem *>();
    ASSERT_TRUE(panel);
    EXPECT_DOUBLE_EQ(panel->width(), 330);
    // The closed panel starts 16 px beyond the window's right edge, so its far side lies 16 + 330
    // = 346 px past that edge.
    EXPECT_DOUBLE_EQ(panel->x() + panel->width() - window.width(), 346) << "width and overshoot beyond the edge";
    EXPECT_FALSE(panel->isEnabled());
}

TEST_F(DrawerUiTest, UnderReducedMotionTheDrawerMovesAtOnce)
{
    motion.set(true);
    ASSERT_TRUE(loadDrawer("AppDrawerRole.Blocking", false));
    QQuickItem *drawer = find("drawer");
    QQuickItem *panel = drawer->property("panel").value<QQuickItem *>();
    // A closed left panel stands one full panel width, 200 px, to the left of the window.
    EXPECT_DOUBLE_EQ(panel->x(), -200);

    drawer->setProperty("open", true);
    // The position is read directly after the change, with no events run in between, so an
    // animation of any length would fail here.
    EXPECT_DOUBLE_EQ(panel->x(), 0);
    EXPECT_DOUBLE_EQ(find("drawerBarrierLayer")->opacity(), 1);

    // Motion is switched back on before closing, so that this second change is the one that
    // animates.
    motion.set(false);
    drawer->setProperty("open", false);
    EXPECT_DOUBLE_EQ(panel->x(), 0) << "with motion the panel slides out over time";
    // The exact comparison works because a finished animation sets its end value itself.
    EXPECT_TRUE(test::spinUntil([&] { return panel->x() == -200; }));
}

} // namespace
} // namespace tavoni
