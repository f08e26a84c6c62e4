/*
 * Checks the FoldNewlines formatter by direct calls on values, then checks formatters through a
 * real FormattedTextArea fed by an inserted string, key presses or an input method commit. The UI
 * tests build the area from a QML snippet, edit it, and read the text and the caret back as
 * properties. The area must be loaded and hold the focus before keys are sent to it.
 */
#include "app/widgets/text_edit_formatter.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QTest>

namespace tavoni {
namespace {

TEST(FoldNewlinesTest, ALineBreakBecomesASpaceAndTheCursorLandsWithinTheFoldedText)
{
    const struct
    {
        const char *name;
        TextEditValue updated;
        TextEditValue shown;
    } cases[] = {
        { "an edit without a line break stays as made", { QStringLiteral(u"가 나"), 3, 3 },
            { QStringLiteral(u"가 나"), 3, 3 } },
        { "a pasted two-line text is one line, the cursor where the paste began",
            { QStringLiteral(u"질문 첫째\n둘째"), 8, 8 }, { QStringLiteral(u"질문 첫째 둘째"), 8, 8 } },
        { "a second space next to a space is swallowed; the cursor is clamped to the end",
            { QStringLiteral(u"가  \r\n"), 5, 5 }, { QStringLiteral(u"가 "), 2, 2 } },
        { "a selection collapses at its start", { QStringLiteral(u"a\nb"), 1, 3 }, { QStringLiteral(u"a b"), 1, 1 } },
    };
    FoldNewlines fold;
    // The value before the edit is empty in each case, so the results rest on the edited value
    // alone. In the third case five characters fold to two, and the cursor at 5 has to come down
    // to 2.
    for (const auto &c : cases)
        EXPECT_EQ(fold.formatEditUpdate({}, c.updated), c.shown) << c.name;
}

class FormattedTextAreaUiTest : public test::WidgetWindow
{
protected:
    // The argument is pasted into the object as QML, so an empty string leaves the formatter
    // unset.
    QQuickItem *loadArea(const char *formatter)
    {
        return load(
            QByteArray("FormattedTextArea { objectName: \"area\"; width: 400; minimumLines: 2; ") + formatter + " }");
    }
    QString text() const { return find("area")->property("text").toString(); }
    int cursor() const { return find("area")->property("cursorPosition").toInt(); }
};

TEST_F(FormattedTextAreaUiTest, PastedAndTypedLineBreaksFoldWithAOneLineFormatterAndStayWithout)
{
    ASSERT_TRUE(loadArea("formatter: FoldNewlines {}"));
    QQuickItem *area = find("area");
    area->forceActiveFocus();
    // Calling insert stands in for a paste: the whole string arrives as one edit, without key
    // presses.
    QMetaObject::invokeMethod(area, "insert", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral(u"첫 줄\n둘째 줄")));
    EXPECT_EQ(text(), QStringLiteral(u"첫 줄 둘째 줄"));
    EXPECT_LE(cursor(), text().size());
    type("x");
    press(Qt::Key_Return);
    type("y");
    EXPECT_EQ(text().count(u'\n'), 0);
    EXPECT_TRUE(text().contains(QStringLiteral("x y"))) << text().toStdString();
    EXPECT_GT(area->height(), 0);

    ASSERT_TRUE(loadArea(""));
    // The earlier pointer belongs to the scene of the first load, so the area is looked up again.
    area = find("area");
    area->forceActiveFocus();
    QMetaObject::invokeMethod(area, "insert", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral(u"머리\n\n둘째")));
    EXPECT_EQ(text(), QStringLiteral(u"머리\n\n둘째")) << "the head field keeps its line breaks";
}

TEST_F(FormattedTextAreaUiTest, ARefusedEditLeavesTheTextAndTheCaretAsTheyWere)
{
    // The space after "##" makes a heading line the field may not gain; the typing after it goes on behind "##".
    const QString start = QStringLiteral(u"수소 이온을 내놓는다");
    const struct
    {
        const char *name;
        bool throughInputMethod;
    } cases[] = { { "a typed space", false }, { "a space an input method commits", true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loadArea("formatter: BlockHeadingLines { allowed: 0 }"));
        QQuickItem *area = find("area");
        area->setProperty("text", start);
        area->forceActiveFocus();
        // Ctrl+End puts the caret behind the last character, so Return opens a new line there and
        // does not split the text.
        QTest::keyClick(&window, Qt::Key_End, Qt::ControlModifier);
        press(Qt::Key_Return);
        type("##");
        if (c.throughInputMethod) {
            // A commit event brings its text without a key press, so a refusal tied to the space
            // key alone would miss it.
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral(" "));
            QCoreApplication::sendEvent(area, &commit);
        } else {
            press(Qt::Key_Space);
        }
        EXPECT_EQ(text(), start + QStringLiteral("\n##"));
        // The line break and the two marks add three: the start text has 11 characters, so the
        // caret belongs at 14.
        EXPECT_EQ(cursor(), start.size() + 3);
        type("abc");
        EXPECT_EQ(text(), start + QStringLiteral("\n##abc"));
    }
}

} // namespace
} // namespace tavoni
