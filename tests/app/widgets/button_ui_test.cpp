/*
 * Loads an AppButton from QML into a window and checks how it reacts to the mouse, to assistive
 * technology and to a width too small for its label. Most tests go through loadButton, whose root
 * item counts clicks in a property that taps() reads back. Input is sent first and the counter or
 * the button's properties are read after it.
 */
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <QAccessible>
#include <QTest>

namespace tavoni {
namespace {

class ButtonUiTest : public test::WidgetWindow
{
protected:
    // The given text is pasted into the button's declaration, so it must be valid QML property
    // assignments separated by semicolons. Each load builds a new root with taps at 0, which lets
    // a loop over cases compare absolute counts.
    QQuickItem *loadButton(const char *properties)
    {
        return load(
            QByteArray("property int taps: 0\nAppButton { objectName: \"button\"; x: 40; y: 40; text: \"저장\"; ")
            + properties + "; onClicked: parent.taps++ }");
    }
    int taps() const { return root->property("taps").toInt(); }
};

TEST_F(ButtonUiTest, TapsReachOnlyAButtonThatTakesThem)
{
    struct Case
    {
        const char *name;
        const char *properties;
        int taps;
    } cases[] = {
        { "enabled", "enabled: true", 1 },
        { "without an action", "enabled: false", 0 },
        { "loading", "loading: true", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loadButton(c.properties));
        QQuickItem *button = find("button");
        click(button);
        EXPECT_EQ(taps(), c.taps);
    }
}

TEST_F(ButtonUiTest, PressShrinksTheFrameAndADragAwayCancelsTheTap)
{
    ASSERT_TRUE(loadButton("enabled: true"));
    QQuickItem *button = find("button");
    const QPoint centre = centreOf(button);

    // Press and release are sent separately, since a full click would leave no moment at which the
    // pressed state can be read.
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, centre);
    test::drainEvents();
    EXPECT_TRUE(button->property("pressed").toBool());

    // The pointer goes 300 px down, off the button, before the release, so the release lands
    // outside and must not count as a tap.
    QTest::mouseMove(&window, centre + QPoint(0, 300));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, centre + QPoint(0, 300));
    test::drainEvents();
    EXPECT_FALSE(button->property("pressed").toBool());
    EXPECT_EQ(taps(), 0) << "a tap that left the button calls nothing";
}

TEST_F(ButtonUiTest, AssistiveTechnologyHearsWhetherTheButtonCanBePressed)
{
    struct Case
    {
        const char *name;
        const char *properties;
        // The description tells a loading button from one that is merely disabled, though neither
        // can be pressed.
        const char *description;
        int taps;
    } cases[] = {
        { "enabled", "enabled: true", "", 1 },
        { "without an action", "enabled: false", "사용할 수 없음", 0 },
        { "loading", "loading: true", "처리 중, 사용할 수 없음", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loadButton(c.properties));
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(find("button"));
        ASSERT_TRUE(button && button->actionInterface());
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("저장"));
        EXPECT_EQ(button->text(QAccessible::Description), QString::fromUtf8(c.description));

        // The press goes through the accessibility interface and not the mouse, so the rule that a
        // disabled or loading button ignores it has to hold on this path too.
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        test::drainEvents();
        EXPECT_EQ(taps(), c.taps);
    }
}

TEST_F(ButtonUiTest, ALoadingButtonKeepsItsColoursAndDoesNotShrink)
{
    ASSERT_TRUE(loadButton("loading: true; variant: AppButtonVariant.Secondary"));
    QQuickItem *button = find("button");
    EXPECT_FALSE(button->property("acceptsTaps").toBool());
    EXPECT_TRUE(find("buttonSpinner")->isVisible());
    // This is the enabled secondary fill; the disabled grey would be 0xF2F2F2.
    EXPECT_EQ(button->property("fillColor").value<QColor>(), QColor(0xF5, 0xF5, 0xF5)) << "keeps its colours";

    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, centreOf(button));
    test::drainEvents();
    EXPECT_FALSE(button->property("pressed").toBool());
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, centreOf(button));
}

TEST_F(ButtonUiTest, ANarrowedLabelShrinksOnOneLine)
{
    // The formula counts 48 px of the implicit width as space around the label and takes a tenth
    // off the rest. With an implicit width of 248 the label has 200 and the button becomes 228
    // wide, which leaves 180, so the expected scale is 0.9.
    ASSERT_TRUE(load("AppButton { id: wide; objectName: \"wide\"; text: \"다음 단계로 넘어가기\" }\n"
                     "AppButton { objectName: \"narrow\"; y: 80; text: wide.text; width: wide.implicitWidth - 0.1 * "
                     "(wide.implicitWidth - 48) }"));
    QQuickItem *label = nullptr;
    // Several items may carry this name; the last one found is measured.
    for (QQuickItem *item : find("narrow")->findChildren<QQuickItem *>(QStringLiteral("buttonLabel")))
        label = item;
    ASSERT_TRUE(label);
    EXPECT_NEAR(label->scale(), 0.9, 0.01);
    EXPECT_EQ(label->property("lineCount").toInt(), 1);
}

} // namespace
} // namespace tavoni
