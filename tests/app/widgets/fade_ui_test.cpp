/*
 * Loads small QML scenes into a test window and checks when content fades and when it changes at
 * once. The fixture gives the motion provider a source set by hand, so a test that wants reduced
 * motion turns it on before loading its scene. The switcher tests then change the root's `shown`
 * property, which the key is bound to, and watch `currentItem`. Where a fade runs, they spin the
 * event loop until the wanted state appears.
 */
#include "app/theme/app_motion.h"
#include "app/theme/reduced_motion_source.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_reduced_motion.h"
#include "tests/support/event_loop.h"

#include <QPointer>

namespace tavoni {
namespace {

using test::spinUntil;

class FadeUiTest : public test::WidgetWindow
{
protected:
    // Members are constructed before this body runs, so `motion` is ready when the provider gets
    // its pointer.
    FadeUiTest() { container.read(appMotionProvider)->setSource(&motion); }

    QQuickItem *switcher() const { return find("switcher"); }
    // Asks the switcher anew on each call, because the item behind `currentItem` is replaced when
    // the key changes.
    QQuickItem *current() const { return switcher()->property("currentItem").value<QQuickItem *>(); }

    ManualReducedMotion motion;
};

TEST_F(FadeUiTest, AnEqualKeySwapsNothingAndANewKeyFadesOverToTheNewContent)
{
    ASSERT_TRUE(load("property string shown: \"a\"\n"
                     "AppFadeSwitcher { objectName: \"switcher\"; anchors.fill: parent; duration: 200; key: shown\n"
                     "  content: Rectangle { property string label: shown } }"));
    // A `QPointer` turns null when its item is destroyed, which is how the last check sees that
    // the leaving content was deleted.
    QPointer<QQuickItem> first = current();
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->opacity(), 1) << "the first content shows without a fade";

    root->setProperty("shown", QStringLiteral("a"));
    // Draining first means that a swap that was merely queued would show up in the check as well.
    test::drainEvents();
    EXPECT_EQ(current(), first.data());

    root->setProperty("shown", QStringLiteral("b"));
    // `currentItem` moves on while the old item is still alive, so both can be checked in the
    // middle of the fade.
    ASSERT_TRUE(spinUntil([&] { return current() != first.data(); }));
    QPointer<QQuickItem> second = current();
    EXPECT_FALSE(first->isEnabled()) << "leaving content takes no input";
    EXPECT_LT(second->opacity(), 1);
    EXPECT_TRUE(spinUntil([&] { return !first && second->opacity() == 1; }));
}

// A screen binds the key and the content to the same state; whichever binding hears of a change first, the new key
// shows the new content.
TEST_F(FadeUiTest, AKeyAndAContentThatChangeTogetherShowTheNewContent)
{
    // Reduced motion leaves no fade to wait for, so draining the events after each change is
    // enough.
    motion.set(true);
    const struct
    {
        const char *name;
        const char *bindings;
    } orders[] = {
        { "key bound first", "key: shown; content: shown === \"a\" ? first : second" },
        { "content bound first", "content: shown === \"a\" ? first : second; key: shown" },
    };
    for (const auto &order : orders) {
        SCOPED_TRACE(order.name);
        ASSERT_TRUE(load(QByteArray("property string shown: \"a\"\n"
                                    "Component { id: first; Item { objectName: \"a\" } }\n"
                                    "Component { id: second; Item { objectName: \"b\" } }\n"
                                    "AppFadeSwitcher { objectName: \"switcher\"; anchors.fill: parent; ")
            + order.bindings + " }"));
        for (const char *next : { "b", "a", "b" }) {
            root->setProperty("shown", QString::fromLatin1(next));
            test::drainEvents();
            ASSERT_TRUE(current());
            EXPECT_EQ(current()->objectName(), QString::fromLatin1(next));
        }
    }
}

TEST_F(FadeUiTest, UnderReducedMotionTheSwitchIsImmediate)
{
    motion.set(true);
    ASSERT_TRUE(load("property string shown: \"a\"\n"
                     "AppFadeSwitcher { objectName: \"switcher\"; anchors.fill: parent; key: shown\n"
                     "  content: Rectangle {} }"));
    QPointer<QQuickItem> first = current();
    root->setProperty("shown", QStringLiteral("b"));
    // Read before any event is drained: the new content has to be opaque as soon as `setProperty`
    // returns, while the old item may go later.
    EXPECT_DOUBLE_EQ(current()->opacity(), 1);
    test::drainEvents();
    EXPECT_FALSE(first);
}

TEST_F(FadeUiTest, FadeInWaitsForNoArrivingPage)
{
    ASSERT_TRUE(
        load("T.StackView { objectName: \"stack\"; anchors.fill: parent\n"
             "  pushEnter: Transition { NumberAnimation { property: \"x\"; from: 300; to: 0; duration: 400 } }\n"
             "  Component { id: page; Item { AppFadeIn { objectName: \"arriving\"; Rectangle { width: 10; "
             "height: 10 } } } }\n"
             "  initialItem: Item { AppFadeIn { objectName: \"settled\"; Rectangle { width: 10; height: 10 } } }\n"
             "  function pushPage() { push(page) }\n"
             "}"));
    QQuickItem *stack = find("stack");
    QQuickItem *settled = find("settled");
    ASSERT_TRUE(settled);
    QQuickItem *settledContent = settled->childItems().first();
    // Both bounds are strict, so content that appears at once or never appears fails here.
    EXPECT_TRUE(spinUntil([&] { return settledContent->opacity() > 0 && settledContent->opacity() < 1; }))
        << "on a settled page the content fades in";
    EXPECT_TRUE(spinUntil([&] { return settledContent->opacity() == 1; }));

    QMetaObject::invokeMethod(stack, "pushPage");
    QQuickItem *arriving = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (arriving = findInWindow("arriving")); }));
    // The slide lasts 400 ms, so after draining the page should still be arriving; `busy` confirms
    // that before the opacity is read.
    test::drainEvents();
    EXPECT_TRUE(stack->property("busy").toBool());
    EXPECT_DOUBLE_EQ(arriving->childItems().first()->opacity(), 1) << "a page still sliding in shows it at once";
}

} // namespace
} // namespace tavoni
