/*
 * Drives controls, drawers, a sheet and a routed page with the keyboard and checks where the focus
 * goes and what each key does. The tests load QML with counters or flags on the root, send keys to
 * the window, let pending events run, and then compare the focused item, the ring and the
 * counters. Steps that depend on opening, closing or navigation poll until the state arrives.
 * Cases that share a window drop the old scene before the next load.
 */
#include "app/theme/app_motion.h"
#include "app/theme/reduced_motion_source.h"
#include "tests/app/widgets/page_stack.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_reduced_motion.h"
#include "tests/support/event_loop.h"

#include <QPointer>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <vector>

namespace tavoni {
namespace {

using test::drainEvents;
using test::spinUntil;

// The kit's controls from the keyboard alone: Tab reaches them, a ring shows only for keyboard focus, and Enter,
// Return and Space act once.
class KeyboardUiTest : public test::WidgetWindow
{
protected:
    KeyboardUiTest()
    {
        // Reduced motion is switched on and connected before a test loads its scene, so the tests
        // do not depend on full animations.
        motion.set(true);
        container.read(appMotionProvider)->setSource(&motion);
    }

    QQuickItem *focused() const { return window.activeFocusItem(); }
    // The counter lives on the loaded root, so a scene must declare `acted` for this to mean
    // anything.
    int acted() const { return root->property("acted").toInt(); }
    // The search stays inside the control, so a ring on another control does not count. A control
    // without a ring gives false.
    static bool ringShown(QQuickItem *control)
    {
        QQuickItem *ring = findIn(control, "focusRing");
        return ring && ring->isVisible();
    }
    void tab(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&window, Qt::Key_Tab, modifiers);
        // Focus changes can leave work in the event queue; running it here lets callers check the
        // focus and the ring at once.
        drainEvents();
    }

    ManualReducedMotion motion;
};

// Each declares its control after a disabled button, which Tab passes over, and counts its action in `acted`.
const struct
{
    const char *name;
    const char *qml;
    // The object name to look up. It differs for the tab bar, whose focusable part is a tab and
    // not the bar.
    const char *control;
} controlCases[] = {
    { "a button", "AppButton { objectName: \"control\"; y: 60; text: \"확인\"; onClicked: acted++ }", "control" },
    { "an icon button",
        "AppIconButton { objectName: \"control\"; y: 60; icon: \"x\"; tooltip: \"닫기\"; onClicked: acted++ }",
        "control" },
    { "a tappable card",
        "AppCard { objectName: \"control\"; y: 60; width: 120; height: 60; tappable: true; onTapped: acted++ }",
        "control" },
    { "a tab of the tab bar",
        "AppTabBar { y: 60; width: 300; tabs: [ AppTab { label: \"노트\"; onTapped: acted++ } ] }", "tab0" },
    { "a screen's own control",
        "Rectangle { objectName: \"control\"; y: 60; width: 80; height: 40\n"
        "  MouseArea { anchors.fill: parent; onClicked: acted++ }\n"
        "  AppFocusRing { onActivated: acted++ } }",
        "control" },
};

TEST_F(KeyboardUiTest, TabReachesEachControlWhoseRingShowsForTheKeyboardAloneAndEachKeyActsOnce)
{
    for (const auto &c : controlCases) {
        SCOPED_TRACE(c.name);
        // The disabled button adds 100, so a key that reached it would break the check for exactly
        // one more action.
        ASSERT_TRUE(load(QByteArray("property int acted: 0\n"
                                    "AppButton { objectName: \"disabled\"; text: \"꺼짐\"; enabled: false; "
                                    "onClicked: acted += 100 }\n")
            + c.qml));
        QQuickItem *control = find(c.control);
        ASSERT_TRUE(control);

        // Giving the focus with a mouse reason separates the two conditions: the control is
        // focused, yet the ring must stay hidden.
        control->forceActiveFocus(Qt::MouseFocusReason);
        drainEvents();
        EXPECT_FALSE(ringShown(control)) << "focus that no key gave shows no ring";
        // The focus goes back to the root, so the next Tab has to find the control by itself.
        root->forceActiveFocus();
        drainEvents();

        tab();
        EXPECT_EQ(focused(), control) << "Tab passes over the disabled button";
        EXPECT_TRUE(ringShown(control));

        for (Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space }) {
            // The count is taken anew for each key, so a key that acts twice cannot make up for
            // one that does nothing.
            const int before = acted();
            QTest::keyClick(&window, key);
            drainEvents();
            EXPECT_EQ(acted(), before + 1) << "key " << key;
        }
        // A held key repeats its press; the control acts on the first one only.
        const int before = acted();
        QTest::sendKeyEvent(QTest::Press, &window, Qt::Key_Space, ' ', Qt::NoModifier);
        // The last argument marks this press as an automatic repeat, which the plain test helpers
        // do not send. The whole sequence of press, repeat and release may add one action.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QCoreApplication::sendEvent(&window, &repeat);
        QTest::sendKeyEvent(QTest::Release, &window, Qt::Key_Space, ' ', Qt::NoModifier);
        drainEvents();
        EXPECT_EQ(acted(), before + 1) << "a held key";

        root->forceActiveFocus();
        drainEvents();
        EXPECT_FALSE(ringShown(control)) << "the ring goes with the focus";
        // The scene is destroyed and its pending events run, so nothing from this control reaches
        // the next case.
        root.reset();
        drainEvents();
    }
}

TEST_F(KeyboardUiTest, AKeyForAFieldInsideAControlIsNotTheControls)
{
    ASSERT_TRUE(load("property int acted: 0\n"
                     "AppCard { width: 300; height: 80; tappable: true; onTapped: acted++\n"
                     "  TextInput { objectName: \"field\"; width: 200; height: 30 } }"));
    QQuickItem *field = find("field");
    field->forceActiveFocus();
    // Return and Space would both activate the card if it had the focus itself. With the field
    // focused, neither may count as a tap.
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(&window, Qt::Key_Space);
    drainEvents();
    EXPECT_EQ(acted(), 0);
    // The typed space shows that the key did reach the field and was not simply lost.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral(" "));
}

// An open blocking drawer keeps Tab among its own controls, both ways; a companion drawer lets it go on to the
// page beside it. Either takes the focus into its panel when it opens and gives it back when it closes.
TEST_F(KeyboardUiTest, ADrawerTakesTheFocusKeepsTabByRoleAndGivesTheFocusBack)
{
    struct Case
    {
        const char *role;
        bool keepsTab;
    } cases[] = { { "AppDrawerRole.Blocking", true }, { "AppDrawerRole.Companion", false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        // The drawer follows the `drawerOpen` property and only asks to be closed, so the test can
        // open it by key and close it by setting the property.
        ASSERT_TRUE(load(QByteArray("property int acted: 0\nproperty bool drawerOpen: false\n"
                                    "AppButton { objectName: \"opener\"; x: 400; y: 20; text: \"메뉴\"; "
                                    "onClicked: drawerOpen = true }\n"
                                    "AppButton { objectName: \"pageButton\"; x: 400; y: 120; text: \"페이지\" }\n"
                                    "AppSideDrawer { anchors.fill: parent; panelWidth: 200; role: ")
            + c.role
            + "; open: drawerOpen\n onCloseRequested: drawerOpen = false\n"
              "  Column { AppIconButton { objectName: \"first\"; icon: \"a\"; tooltip: \"하나\" }\n"
              "           AppIconButton { objectName: \"second\"; icon: \"b\"; tooltip: \"둘\" } } }"));
        QQuickItem *opener = find("opener");
        // The opener is reached by Tab, not by setting the focus, because the ring expected at the
        // end depends on keyboard focus.
        tab();
        ASSERT_EQ(focused(), opener);
        QTest::keyClick(&window, Qt::Key_Return);
        // Opening moves the focus into the panel. A Tab sent before that would start from the
        // opener and test the page's order instead.
        spinUntil([&] { return focused() != opener; });
        drainEvents();

        tab();
        EXPECT_EQ(focused(), find("first")) << "Tab starts inside the opened panel";
        tab();
        EXPECT_EQ(focused(), find("second"));
        tab();
        // Two controls make the round short: after "second", a blocking drawer wraps to "first",
        // and Shift+Tab goes back to "second".
        if (c.keepsTab) {
            EXPECT_EQ(focused(), find("first")) << "Tab goes round the panel";
            tab(Qt::ShiftModifier);
            EXPECT_EQ(focused(), find("second")) << "and back round";
        } else {
            // The page has two possible stops, and either proves that Tab left the panel.
            EXPECT_TRUE(focused() == opener || focused() == find("pageButton")) << "Tab goes on to the page";
        }

        root->setProperty("drawerOpen", false);
        // The return of the focus is awaited here and then checked below, so a timeout shows up as
        // a failed expectation.
        spinUntil([&] { return focused() == opener; });
        EXPECT_EQ(focused(), opener) << "closing gives the focus back";
        EXPECT_TRUE(ringShown(opener)) << "with the ring the keyboard gave it";
        root.reset();
        drainEvents();
    }
}

// Tab inside an open sheet stays in the sheet, and a row the keyboard chose closes it with that row.
TEST_F(KeyboardUiTest, AnOpenSheetKeepsTabAndItsRowActsOnEnter)
{
    ASSERT_TRUE(
        load("property int acted: 0\n"
             "AppButton { objectName: \"pageButton\"; text: \"페이지\" }\n"
             "ActionMenuSheet { objectName: \"sheet\"\n"
             "  entries: [{ icon: \"\", label: \"이름 변경\", destructive: false, dividerBefore: false,\n"
             "              hasState: false, selected: false, detail: \"\", disabled: false, subtitle: \"\" },\n"
             "            { icon: \"\", label: \"삭제\", destructive: true, dividerBefore: false,\n"
             "              hasState: false, selected: false, detail: \"\", disabled: false, subtitle: \"\" }]\n"
             "  onFinished: value => acted = value + 1 }"));
    // The sheet is found as an object and opened by name, since it is a popup and not an item in
    // the scene's tree.
    QMetaObject::invokeMethod(findObject("sheet"), "open");
    QQuickItem *first = openedPopupItem("sheetEntry0");
    ASSERT_TRUE(first);
    QQuickItem *second = findInWindow("sheetEntry1");
    // Walks up the visual parents until it meets the popup's own item. With no focused item the
    // loop does not run and the answer is false.
    const auto inSheet = [](const QQuickItem *item) {
        for (; item; item = item->parentItem()) {
            if (item->inherits("QQuickPopupItem"))
                return true;
        }
        return false;
    };
    bool reachedFirst = false;
    // Twice round the sheet's stops, however many its frame holds.
    for (int i = 0; i < 8; ++i) {
        tab();
        ASSERT_TRUE(inSheet(focused())) << "Tab " << i << " left the sheet";
        // Other stops in the sheet's frame may come first, so the row only has to be reached at
        // some point in the eight Tabs.
        reachedFirst = reachedFirst || focused() == first;
    }
    EXPECT_TRUE(reachedFirst);
    // The bound keeps a row that Tab cannot reach from looping forever; the assertion below then
    // reports it.
    for (int i = 0; i < 8 && focused() != second; ++i)
        tab();
    ASSERT_EQ(focused(), second);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return acted() > 0; }));
    // The handler stores the row's index plus one: the second row has index 1 and gives 2, while 0
    // still means that no row was chosen.
    EXPECT_EQ(acted(), 2);
}

// What one Escape should have done, and how to see it.
struct EscapeStep
{
    const char *what;
    // Polled until it is true, so it must only read state and be cheap to repeat.
    std::function<bool()> holds;
};

// Escape on a page of the app's stack closes one thing per press: an open popup, then an open drawer, then the
// focus of the page's field, and only the last press leaves the page.
TEST_F(KeyboardUiTest, EscapeClosesOneThingAtATimeAndLeavesThePageLast)
{
    // The page holds everything Escape can close: a field, a blocking drawer with a button that
    // opens the sheet, a companion drawer and the sheet itself. All start closed, and each case
    // opens what it needs.
    const QByteArray page = "property bool drawerOpen: false\n"
                            "property bool companionOpen: false\n"
                            "AppTextField { objectName: \"field\"; x: 300; y: 20; width: 200 }\n"
                            "AppSideDrawer { anchors.fill: parent; panelWidth: 200; open: drawerOpen\n"
                            "  onCloseRequested: drawerOpen = false\n"
                            "  AppButton { objectName: \"sheetOpener\"; text: \"메뉴\"; onClicked: sheet.open() } }\n"
                            "TocDrawerShell { anchors.fill: parent; open: companionOpen\n"
                            "  onCloseRequested: companionOpen = false }\n"
                            "ActionMenuSheet { id: sheet; objectName: \"sheet\"\n"
                            "  entries: [{ icon: \"\", label: \"삭제\", destructive: true, dividerBefore: false,\n"
                            "    hasState: false, selected: false, detail: \"\", disabled: false, subtitle: \"\" }] }";
    std::unique_ptr<test::PageStack> stack;
    // The page goes away with the last Escape, or with an early one when a step fails.
    QPointer<QQuickItem> pageItem;
    // Gives false once the page is gone, so a check such as "the drawer is closed" would also hold
    // after leaving too early. The separate onPage() check after each step catches that.
    const auto pageProperty = [&](const char *name) { return pageItem && pageItem->property(name).toBool(); };
    const auto fieldFocused = [&] {
        QQuickItem *field = pageItem ? findIn(pageItem, "field") : nullptr;
        return field && field->property("focused").toBool();
    };
    // A failed assertion in a lambda ends only the lambda, so the case goes on and its later
    // checks report as well.
    const auto focusField = [&] {
        click(findIn(pageItem, "field"));
        ASSERT_TRUE(fieldFocused());
    };
    const auto openDrawer = [&] {
        pageItem->setProperty("drawerOpen", true);
        // An open drawer takes the focus from the field. Waiting for that makes sure the following
        // Escape is meant for the drawer.
        spinUntil([&] { return !fieldFocused(); });
    };
    // Filled in by the sheet case's setup and read later by its first step; both capture the
    // variable by reference.
    QObject *sheet = nullptr;

    struct Case
    {
        const char *name;
        std::function<void()> given;
        // One entry for each Escape that must leave the page in place. The press that leaves the
        // page is not listed, so the sheet case has three steps and takes four presses.
        std::vector<EscapeStep> steps;
    } cases[] = {
        { "a blocking drawer open while the field has the focus",
            [&] {
                focusField();
                openDrawer();
            },
            { { "the drawer closes and the field has the focus again",
                  [&] { return !pageProperty("drawerOpen") && fieldFocused(); } },
                { "the field gives up the focus", [&] { return !fieldFocused(); } } } },
        { "a sheet over the drawer",
            [&] {
                // The order builds the layers from the bottom up: field, drawer, then the sheet
                // opened from inside the drawer. Escape has to undo them in reverse.
                focusField();
                openDrawer();
                sheet = root->findChild<QObject *>(QStringLiteral("sheet"));
                QQuickItem *opener = findInWindow("sheetOpener");
                ASSERT_TRUE(opener);
                click(opener);
                ASSERT_TRUE(openedPopupItem("sheetEntry0"));
            },
            { { "the sheet closes, the drawer stays",
                  [&] { return !sheet->property("visible").toBool() && pageProperty("drawerOpen"); } },
                { "the drawer closes", [&] { return !pageProperty("drawerOpen") && fieldFocused(); } },
                { "the field gives up the focus", [&] { return !fieldFocused(); } } } },
        { "the field has the focus", [&] { focusField(); },
            { { "the field gives up the focus", [&] { return !fieldFocused(); } } } },
        { "a companion drawer open", [&] { pageItem->setProperty("companionOpen", true); },
            { { "the drawer closes", [&] { return !pageProperty("companionOpen"); } } } },
        { "nothing open or focused", [] {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stack = std::make_unique<test::PageStack>(QStringLiteral("/page"), QStringLiteral("/page"), page);
        // The router must be known to the engine before the load, because the QML binds to
        // `testRouter` while it is being created.
        engine.rootContext()->setContextProperty(QStringLiteral("testRouter"), &stack->router);
        ASSERT_TRUE(load("RouterStack { objectName: \"stack\"; anchors.fill: parent; router: testRouter }"));
        // The stack may show its page some time after loading, so the pointer is fetched on each
        // poll until the page and its field both exist.
        ASSERT_TRUE(spinUntil([&] {
            pageItem = find("stack")->property("currentItem").value<QQuickItem *>();
            return pageItem && findIn(pageItem, "field");
        }));
        drainEvents();
        c.given();
        drainEvents();
        for (const EscapeStep &step : c.steps) {
            press(Qt::Key_Escape);
            EXPECT_TRUE(spinUntil(step.holds)) << step.what;
            // Closing something and leaving the page on the same press would satisfy the step's
            // own check but fail here.
            EXPECT_TRUE(stack->onPage()) << "the page stays after: " << step.what;
        }
        press(Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return !stack->onPage(); })) << "the last Escape leaves the page";
        // The loaded scene uses the router of the current PageStack, so it goes first; the next
        // turn of the loop then replaces that stack.
        root.reset();
        drainEvents();
        pageItem = nullptr;
    }
}

} // namespace
} // namespace tavoni
