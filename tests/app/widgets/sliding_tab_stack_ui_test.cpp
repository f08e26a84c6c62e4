/*
 * Runs the SlidingTabStack and OrderedSlideSwitcher QML types in a real window and watches their
 * items move. Each fixture loads a small scene whose root properties drive the component, so a
 * test writes a property, checks what must hold at once, and then spins the event loop until the
 * slide is under way or over. Reduced motion comes from a manual source that the tests switch
 * themselves. The stack keeps its pages alive while hidden, whereas the switcher destroys the
 * child it replaces.
 */
#include "app/theme/app_motion.h"
#include "app/theme/reduced_motion_source.h"
#include "app/widgets/sliding_tab_motion.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_reduced_motion.h"
#include "tests/support/event_loop.h"

#include <QDir>
#include <QPointer>

namespace tavoni {
namespace {

using test::drainEvents;
using test::spinUntil;

// Three pages: a long list with a field, a page with a field, and an empty page.
const QByteArray kStack = R"(
    property int tab: 0
    SlidingTabStack {
        objectName: "stack"
        anchors.fill: parent
        index: tab
        duration: 350
        ListView {
            objectName: "list"
            model: 100
            delegate: Rectangle { width: ListView.view.width; height: 50; color: index % 2 ? "#c7d2fe" : "#e0e7ff" }
            header: TextInput { objectName: "listField"; width: 100; height: 20 }
        }
        Rectangle { objectName: "second"; color: "#fde68a"; TextInput { objectName: "secondField"; width: 100; height: 20 } }
        Item { objectName: "third" }
    }
)";

class SlidingTabStackTest : public test::WidgetWindow
{
protected:
    // The source is installed in the constructor because SetUp, which runs later, builds the
    // scene; the tests then control reduced motion from the start.
    SlidingTabStackTest() { container.read(appMotionProvider)->setSource(&motion); }

    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use stack
        // and list without null checks. The 400 px width is the distance a page slides.
        ASSERT_TRUE(load(kStack, QSize(400, 300)));
        stack = find("stack");
        list = find("list");
        ASSERT_TRUE(stack && list);
    }

    // The stack's index is bound to this root property. The binding updates during the write,
    // which lets tests check the leaving page without running the event loop first.
    void select(int tab) { root->setProperty("tab", tab); }
    int leaving() const { return stack->property("leavingIndex").toInt(); }
    // leavingIndex holds a page only while a slide runs, so its return to none marks the end of
    // the slide.
    bool settled() const { return leaving() == SlidingTabMotion::none; }

    ManualReducedMotion motion;
    QQuickItem *stack = nullptr;
    QQuickItem *list = nullptr;
};

TEST_F(SlidingTabStackTest, AHiddenPageKeepsItsScrollPositionAndTakesNoFocus)
{
    QQuickItem *listField = find("listField");
    // The rows alone are 100 * 50 = 5000 px tall in a 300 px view, so 600 is a position the list
    // can really keep.
    list->setProperty("contentY", 600);
    listField->forceActiveFocus();
    ASSERT_TRUE(listField->hasActiveFocus());

    select(1);
    QQuickItem *second = find("second");
    EXPECT_EQ(leaving(), 0);
    EXPECT_TRUE(list->isVisible()) << "the page being left is drawn while it slides out";
    EXPECT_FALSE(listField->hasActiveFocus()) << "the page being left gives up focus at once";
    // Going from 0 to 1 moves the list left while the second page comes in from the right. Both
    // being off their resting place proves a frame in mid-slide was reached.
    ASSERT_TRUE(spinUntil([&] { return list->x() < 0 && second->x() > 0; }));
    // Optional picture of the slide, taken here because both pages are partly in view. The
    // directory has to exist already, and the result of saving does not affect the test.
    if (const QByteArray dir = qgetenv("TAVONI_SCREENSHOT_DIR"); !dir.isEmpty())
        window.grabWindow().save(QDir(QString::fromUtf8(dir)).filePath(QStringLiteral("sliding_tab_stack.png")));
    ASSERT_TRUE(spinUntil([&] { return settled(); }));

    EXPECT_FALSE(list->isVisible());
    EXPECT_DOUBLE_EQ(second->x(), 0);
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 600);
    // Even an explicit request must not give focus to a field on a hidden page. The same request
    // on the shown page succeeds below, which shows that the window can grant focus at this point.
    listField->forceActiveFocus();
    EXPECT_FALSE(listField->hasActiveFocus());
    QQuickItem *secondField = find("secondField");
    secondField->forceActiveFocus();
    EXPECT_TRUE(secondField->hasActiveFocus());

    select(0);
    ASSERT_TRUE(spinUntil([&] { return settled(); }));
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 600);
    EXPECT_DOUBLE_EQ(list->x(), 0);
}

TEST_F(SlidingTabStackTest, ReselectingTheShownPageMovesNothing)
{
    select(2);
    ASSERT_TRUE(spinUntil([&] { return settled(); }));
    select(2);
    EXPECT_TRUE(settled());
    EXPECT_EQ(stack->property("shownIndex").toInt(), 2);
    EXPECT_DOUBLE_EQ(find("third")->x(), 0);
    EXPECT_FALSE(list->isVisible());
}

TEST_F(SlidingTabStackTest, UnderReducedMotionTheNewPageShowsAtOnceWithNoPageLeaving)
{
    // Set before the selection, since the switch consults it. The checks follow without spinning
    // because the new page has to be in place at once.
    motion.set(true);
    select(2);
    QQuickItem *third = find("third");
    EXPECT_TRUE(settled());
    EXPECT_TRUE(third->isVisible());
    EXPECT_DOUBLE_EQ(third->x(), 0);
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(find("second")->isVisible());
}

// One child made per order; `made` says for which order it was made.
const QByteArray kSwitcher = R"(
    property int step: 2
    property bool slides: true
    property int duration: 300
    OrderedSlideSwitcher {
        objectName: "switcher"
        anchors.fill: parent
        order: step
        animate: slides
        duration: parent.duration
        child: Rectangle { property int made: step }
    }
)";

// The scene's `step`, `slides` and `duration` steer the switcher. Its previousItem is null unless
// a slide is running, which is how the tests tell a slide from a plain swap.
class OrderedSlideSwitcherTest : public test::WidgetWindow
{
protected:
    OrderedSlideSwitcherTest() { container.read(appMotionProvider)->setSource(&motion); }

    void SetUp() override
    {
        ASSERT_TRUE(load(kSwitcher, QSize(400, 300)));
        switcher = find("switcher");
        ASSERT_TRUE(switcher);
    }

    QQuickItem *current() const { return switcher->property("currentItem").value<QQuickItem *>(); }
    QQuickItem *previous() const { return switcher->property("previousItem").value<QQuickItem *>(); }

    ManualReducedMotion motion;
    QQuickItem *switcher = nullptr;
};

TEST_F(OrderedSlideSwitcherTest, MovingToASmallerOrderSlidesTheNewChildInFromTheLeftAndDropsTheOld)
{
    // A QPointer turns null when its object is destroyed, so the test can tell a deleted child
    // from one that is merely hidden.
    QPointer<QQuickItem> old = current();
    ASSERT_TRUE(old);
    root->setProperty("step", 1);

    ASSERT_TRUE(current());
    EXPECT_EQ(current()->property("made").toInt(), 1);
    EXPECT_EQ(previous(), old.data());
    EXPECT_DOUBLE_EQ(current()->x(), -400) << "the new child starts a whole width to the left";
    EXPECT_FALSE(old->isEnabled()) << "the old child takes no input while it leaves";
    // The check on old comes first because the child may be destroyed while the loop is spinning.
    ASSERT_TRUE(spinUntil([&] { return old && old->x() > 0; })) << "the old child leaves to the right";

    ASSERT_TRUE(spinUntil([&] { return old.isNull(); }));
    EXPECT_EQ(previous(), nullptr);
    EXPECT_DOUBLE_EQ(current()->x(), 0);
    EXPECT_TRUE(current()->isEnabled());
}

TEST_F(OrderedSlideSwitcherTest, WithoutLeaveToAnimateTheChildIsSwappedAtOnce)
{
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        // Runs straight before the step changes, with no events handled in between. In the second
        // case animate is false when the change begins and true when it ends, and the old value
        // must still prevent the slide.
        std::function<void()> sameBatch;
    };
    const Case cases[] = {
        { "animate false", [&] { root->setProperty("slides", false); }, [] {} },
        { "animate was false until this change", [&] { root->setProperty("slides", false); },
            [&] { root->setProperty("slides", true); } },
        { "a zero duration", [&] { root->setProperty("duration", 0); }, [] {} },
        { "reduced motion", [&] { motion.set(true); }, [] {} },
    };
    int step = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from settings that allow a slide, so only its own preparation can
        // prevent one. The step keeps growing from 3 to 6, which makes every case a real change of
        // order.
        root->setProperty("slides", true);
        root->setProperty("duration", 300);
        motion.set(false);
        c.prepare();
        drainEvents();
        QPointer<QQuickItem> old = current();
        c.sameBatch();
        root->setProperty("step", ++step);
        EXPECT_EQ(previous(), nullptr);
        ASSERT_TRUE(current());
        EXPECT_EQ(current()->property("made").toInt(), step);
        EXPECT_DOUBLE_EQ(current()->x(), 0);
        // The old child only has to be gone after the pending events have run, which leaves room
        // for deferred deletion.
        drainEvents();
        EXPECT_TRUE(old.isNull()) << "the old child is not kept";
    }

    // Once the change has settled, the next order slides again.
    motion.set(false);
    root->setProperty("slides", true);
    // Lets animate settle at true first; otherwise this change would count as one that began with
    // animate false.
    drainEvents();
    root->setProperty("step", ++step);
    EXPECT_NE(previous(), nullptr);
}

} // namespace
} // namespace tavoni
