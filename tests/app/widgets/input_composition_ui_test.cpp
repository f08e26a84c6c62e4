/*
 * Checks that text still being composed in an input method counts as entered when a control acts
 * on it. The composing context holds a syllable that the field shows but has not yet taken into
 * its text. A click must commit it before the click handler runs, and the text dialog must count
 * it both for its confirm button and for its answer.
 */
#include "app/widgets/app_dialog.h"
#include "tests/app/widgets/composing_context.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <optional>

namespace tavoni {
namespace {

using test::spinUntil;

class InputCompositionUiTest : public test::WidgetWindow
{
protected:
    // Bound to the fixture's window, so compose() reaches whichever field the test has focused
    // there.
    test::ComposingContext context { &window };
};

TEST_F(InputCompositionUiTest, AClickOnAKitControlCommitsTheSyllableBeforeItsActionReadsTheText)
{
    const struct
    {
        const char *name;
        const char *control;
    } cases[] = {
        { "a button", "AppButton { objectName: \"control\"; x: 300; text: \"저장\"; onClicked: sent = field.text }" },
        { "an icon button",
            "AppIconButton { objectName: \"control\"; x: 300; icon: \"x\"; onClicked: sent = field.text }" },
        { "a kit tap",
            "Rectangle { objectName: \"control\"; x: 300; width: 60; height: 40\n"
            "  AppTapHandler { onTapped: sent = field.text } }" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The property starts as "-", so a handler that never ran differs from one that read the
        // field too early, which would leave "abc".
        ASSERT_TRUE(load(QByteArray("property string sent: \"-\"\n"
                                    "TextInput { id: field; objectName: \"field\"; width: 200; height: 30 }\n")
            + c.control));
        find("field")->forceActiveFocus();
        type("abc");
        context.compose(QStringLiteral("란"));
        // The text property holds committed text alone, which proves the syllable is still pending
        // before the click.
        EXPECT_EQ(find("field")->property("text").toString(), QStringLiteral("abc")) << "still composing";

        click(find("control"));
        EXPECT_EQ(root->property("sent").toString(), QStringLiteral("abc란"));
    }
}

TEST_F(InputCompositionUiTest, TheTextQuestionIsEnabledByTheCompositionAndAnswersTheWholeText)
{
    const struct
    {
        const char *name;
        const char *committed;
        QString answer;
    } cases[] = {
        { "a committed part and its last syllable", "Cell ", QStringLiteral("Cell 란") },
        { "a one-syllable name still in composition", "", QStringLiteral("란") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load("Item { objectName: \"screen\"; anchors.fill: parent }"));
        // The dialog answers through a future, so the test can type and click while the result is
        // open.
        const async::Future<std::optional<QString>> result = AppDialog::textInput(find("screen"),
            QStringLiteral("새 폴더"), QStringLiteral("폴더 이름"), std::nullopt, QStringLiteral("만들기"));
        ASSERT_TRUE(openedPopupItem("textInputField"));
        type(c.committed);
        context.compose(QStringLiteral("란"));
        test::drainEvents();
        QQuickItem *confirm = findInWindow("dialogAction1");
        ASSERT_TRUE(confirm);
        // In the second case nothing has been committed, so a button that looks only at the
        // field's text would stay disabled.
        EXPECT_TRUE(confirm->isEnabled()) << "the composition alone enables it";

        click(confirm);
        ASSERT_TRUE(spinUntil([&] { return result.isFinished(); }));
        EXPECT_EQ(result.result(), c.answer);
    }
}

} // namespace
} // namespace tavoni
