/*
 * Drives the editor of a summary's self-check questions in a window: a test loads it, changes or
 * composes text, clicks save and then reads what the hosting page was told. The QML root plays
 * that page and keeps the signals as properties: the dirty reports in order, the last saved text
 * and a count of cancels. A refused save shows up through the snack bar host instead, read from
 * the window's container.
 */
#include "app/shell/snack_bar_host.h"
#include "tests/app/widgets/composing_context.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tavoni {
namespace {

// Two questions, which the tests address as items 0 and 1. Saved text is compared as a whole, so
// the lead text, blank line, heading and arrow marks must come back exactly as they are here.
const QString glance = QStringLiteral(u"세포 분열 요약\n\n## 자가 점검\n- **Q.** 가장 긴 단계는? → **A.** 간기\n"
                                      u"- **Q.** DNA 복제 시기는? → **A.** S기\n");

// The editor of the at-a-glance text on screen; the test stands in for the page that hosts it.
class StudyCheckEditorUiTest : public test::WidgetWindow
{
protected:
    QQuickItem *open(bool draftAttached = false)
    {
        // Line breaks are written as \n because the text lands inside a QML string literal; quotes
        // or backslashes would need escaping too, but the text has none. Both values go in with
        // one arg call, so a percent mark in the text could not be taken for the second
        // placeholder.
        QQuickItem *item = load(QStringLiteral(R"(
            property var dirtyReports: []
            property string saved: ""
            property int cancels: 0
            StudyCheckEditor {
                objectName: "editor"
                x: 40
                y: 20
                width: 600
                markdown: "%1"
                draftAttached: %2
                onDirtyChanged: dirty => parent.dirtyReports = parent.dirtyReports.concat([dirty])
                onSaveRequested: text => parent.saved = text
                onCancelRequested: parent.cancels++
            })")
                                    .arg(QString(glance).replace(u'\n', QStringLiteral("\\n")),
                                        draftAttached ? QStringLiteral("true") : QStringLiteral("false"))
                                    .toUtf8(),
            QSize(1280, 800));
        return item;
    }
    // Looks inside one question's editor, since each question has fields of the same names. Items
    // count from 0 in the order of the text.
    QQuickItem *field(const char *name, int item) const
    {
        return findIn(find(QByteArray("studyCheckItemEditor" + QByteArray::number(item)).constData()), name);
    }
    // Inserts the whole text at the end in one call, as a paste arrives, not key by key. Draining
    // the events lets whatever the change posted run before the test looks at the field.
    void paste(QQuickItem *area, const QString &text)
    {
        area->forceActiveFocus();
        QMetaObject::invokeMethod(area, "insert", Q_ARG(int, area->property("length").toInt()), Q_ARG(QString, text));
        test::drainEvents();
    }
    QVariantList dirtyReports() const { return root->property("dirtyReports").toList(); }
};

TEST_F(StudyCheckEditorUiTest, PastedLinesFoldIntoOneAndTheSaveHandsOnTheRebuiltText)
{
    ASSERT_TRUE(open());
    QQuickItem *answer = field("studyCheckAnswerField", 1);
    ASSERT_TRUE(answer);
    paste(answer, QStringLiteral(u"\n(합성기)\n"));
    // "S기" plus the pasted text would be "S기\n(합성기)\n"; each line break becomes one space, which
    // leaves a space at the end.
    EXPECT_EQ(answer->property("text").toString(), QStringLiteral(u"S기 (합성기) "));
    EXPECT_LE(answer->property("cursorPosition").toInt(), answer->property("length").toInt());
    // One report only: dirtiness is told when it changes, not once per change of the text.
    EXPECT_EQ(dirtyReports(), QVariantList { true });
    saveScreenshot("study-check-editor");

    click(find("studyCheckSave"));
    // The trailing space still in the field does not reach the saved line, and the untouched first
    // question is written back as it was.
    EXPECT_EQ(root->property("saved").toString(),
        QStringLiteral(u"세포 분열 요약\n\n## 자가 점검\n- **Q.** 가장 긴 단계는? → **A.** 간기\n"
                       u"- **Q.** DNA 복제 시기는? → **A.** S기 (합성기)\n"));

    // Typing the change away reports clean again.
    QMetaObject::invokeMethod(answer, "remove", Q_ARG(int, 2), Q_ARG(int, answer->property("length").toInt()));
    // Removing from position 2 leaves the two characters "S기", the answer that was loaded, so the
    // editor must compare with the loaded text and not just remember that something was typed.
    test::drainEvents();
    EXPECT_EQ(dirtyReports(), (QVariantList { true, false }));
}

TEST_F(StudyCheckEditorUiTest, TheSaveTakesTheSyllableStillBeingComposed)
{
    ASSERT_TRUE(open());
    test::ComposingContext context(&window);
    QQuickItem *answer = field("studyCheckAnswerField", 1);
    ASSERT_TRUE(answer);
    answer->forceActiveFocus();
    // Puts the cursor behind "S기", so the composed text is added to the answer and not set before
    // it.
    answer->setProperty("cursorPosition", answer->property("length"));
    context.type(QStringLiteral(u" (합성"), QStringLiteral(u"기"));
    test::drainEvents();

    // "기" is still in composition at this click. The saved line must end in it, so the composition
    // has to be settled before the text is rebuilt.
    click(find("studyCheckSave"));
    EXPECT_EQ(root->property("saved").toString(),
        QStringLiteral(u"세포 분열 요약\n\n## 자가 점검\n- **Q.** 가장 긴 단계는? → **A.** 간기\n"
                       u"- **Q.** DNA 복제 시기는? → **A.** S기 (합성기\n"));
    EXPECT_EQ(root->property("cancels").toInt(), 0);
}

TEST_F(StudyCheckEditorUiTest, SavingWithoutAChangeCancelsUnlessADraftWasAttached)
{
    ASSERT_TRUE(open());
    click(find("studyCheckSave"));
    EXPECT_EQ(root->property("cancels").toInt(), 1);
    EXPECT_EQ(root->property("saved").toString(), QString());

    // A second load gives a new root, so cancels is back at 0 and saved is empty. With a draft
    // attached the same click hands on the text, although it equals what was loaded.
    ASSERT_TRUE(open(true));
    click(find("studyCheckSave"));
    EXPECT_EQ(root->property("cancels").toInt(), 0);
    EXPECT_EQ(root->property("saved").toString(), glance);
}

TEST_F(StudyCheckEditorUiTest, AnEditTheFormatRefusesShowsWhyAndKeepsEveryEdit)
{
    ASSERT_TRUE(open());
    QQuickItem *question = field("studyCheckQuestionField", 0);
    // The pasted arrow and bold A resemble the marks that divide question from answer in a stored
    // line, so this question cannot be written in that format without becoming ambiguous.
    paste(question, QStringLiteral(u" ->**A** 끼어듦"));
    click(find("studyCheckSave"));
    test::drainEvents();

    SnackBarHost *snacks = container.read(snackBarHostProvider);
    ASSERT_TRUE(snacks->visible());
    EXPECT_EQ(snacks->message(),
        QStringLiteral(u"고친 문항이 저장 형식에 맞지 않아요. `→`·`**` 같은 표시를 지우지 않았는지 확인해 주세요"));
    // A refused save hands on nothing, and the field keeps the offending text, so the user can
    // correct it without typing the rest again.
    EXPECT_EQ(root->property("saved").toString(), QString());
    EXPECT_EQ(question->property("text").toString(), QStringLiteral(u"가장 긴 단계는? ->**A** 끼어듦"));
}

} // namespace
} // namespace tavoni
