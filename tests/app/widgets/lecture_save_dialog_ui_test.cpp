/*
 * Drives the save dialog in a test window: each test opens it with `openDialog`, works the title
 * field, the folder chips and the confirm button with synthetic input, and compares what arrives
 * in `answer`. `openDialog` starts the coroutine `take`, which awaits the dialog's future and
 * writes its result into `answer`; `answered` spins the event loop until that has happened. Tests
 * that run several rows open the dialog anew in each one, and `openDialog` clears the result of
 * the row before.
 */
#include "app/widgets/lecture_save_dialog.h"
#include "tests/app/widgets/composing_context.h"
#include "tests/app/widgets/folder_library_window.h"
#include "tests/support/event_loop.h"

#include <QPointer>
#include <QTest>

#include <optional>

namespace tavoni {
namespace {

using test::spinUntil;

// The save dialog of a new lecture with its folder chips, over the folders of the fake library: the default
// folder, "물리학" (f1) and "화학" (f2).
class LectureSaveDialogUiTest : public test::FolderLibraryWindow
{
public:
    LectureSaveDialogUiTest()
    {
        addFolder("f-default", "강의함", true);
        addFolder("f1", "물리학");
        addFolder("f2", "화학");
        copyFolders();
        load("Item { objectName: \"screen\"; anchors.fill: parent }");
    }

    // Opens the dialog holding `initialTitle` and waits until its chips show the folders.
    void openDialog(const QString &initialTitle)
    {
        LectureSaveDialogOptions options;
        options.dialogTitle = QStringLiteral("강의 제목 설정");
        options.confirmLabel = QStringLiteral("업로드 시작");
        options.fieldHint = QStringLiteral("강의를 구분할 제목을 입력하세요");
        options.initialTitle = initialTitle;
        // Cleared before the new dialog opens, so that `answered` cannot be satisfied by the
        // result of the row before.
        answer.reset();
        // The dialog of a row before may still be fading out.
        ASSERT_TRUE(spinUntil([this] { return !findInWindow("lectureTitleField"); }));
        asking = take(showLectureSaveDialog(find("screen"), options), &answer);
        ASSERT_TRUE(openedPopupItem("lectureTitleField"));
        // The three are the folders added by the constructor. The create chip has an object name
        // of its own and is not counted.
        ASSERT_TRUE(spinUntil([this] { return allInWindow("folderChip").size() == 3; }));
    }

    // Static, with its parameters by value: the coroutine frame keeps its own copy of the future
    // while it is suspended. It writes through `into`, so the fixture's `answer` has to outlive
    // the wait.
    static QCoro::Task<void> take(
        async::Future<std::optional<LectureSaveResult>> asked, std::optional<std::optional<LectureSaveResult>> *into)
    {
        *into = co_await asked;
    }

    // Returns the first chip with this label. A missing one is recorded as a failure without
    // ending the test, so callers check for null before they use the item.
    QQuickItem *chip(const QString &label) const
    {
        for (QQuickItem *chip : allInWindow("folderChip")) {
            if (chip->property("label").toString() == label)
                return chip;
        }
        ADD_FAILURE() << "no chip " << label.toStdString();
        return nullptr;
    }

    void tapChip(const QString &label)
    {
        QQuickItem *tapped = chip(label);
        ASSERT_TRUE(tapped);
        // Chips made anew for a new folder list stand on the create chip until the row lays them out.
        ASSERT_TRUE(spinUntil([tapped] { return tapped->x() > 0; }));
        click(tapped);
    }

    // Gives every lit chip instead of the first one, so that a comparison with a one-element list
    // also fails when two chips are lit together.
    QStringList litChips() const
    {
        QStringList lit;
        for (const QQuickItem *chip : allInWindow("folderChip")) {
            if (chip->property("selected").toBool())
                lit.append(chip->property("label").toString());
        }
        return lit;
    }

    // The item named `name` inside the popup that holds `member`.
    static QQuickItem *besides(QQuickItem *member, const char *name)
    {
        // Climbs from `member` until the parent is the window's overlay, which makes `popup` the
        // root item of that one popup. Searching from there matters when two popups are open,
        // since both can hold a `dialogAction1`.
        QQuickItem *popup = member;
        while (popup && popup->parentItem() && !popup->parentItem()->inherits("QQuickOverlay"))
            popup = popup->parentItem();
        return findIn(popup, name);
    }

    QQuickItem *confirmButton() const { return besides(findInWindow("lectureTitleField"), "dialogAction1"); }

    bool answered()
    {
        return spinUntil([this] { return answer.has_value(); });
    }

    std::optional<QCoro::Task<void>> asking;
    // The outer optional is empty while no answer has come; the inner one is what the dialog
    // itself answered. Comparing `*answer` with a result therefore fails if the dialog ended
    // without one.
    std::optional<std::optional<LectureSaveResult>> answer;
};

// A lit default folder is answered as no folder id, not as "f-default". In the row "the same
// folder twice" the first tap picks f1 and the second drops it again, so "강의함" is lit and the id
// is nullopt.
TEST_F(LectureSaveDialogUiTest, thePickedChipIsTheAnswersFolderAndASecondTapGoesBackToTheDefault)
{
    const struct
    {
        const char *name;
        QStringList taps;
        QStringList lit;
        std::optional<QString> folderId;
    } cases[] = {
        { "nothing picked", {}, { "강의함" }, std::nullopt },
        { "one folder", { "물리학" }, { "물리학" }, QStringLiteral("f1") },
        { "another folder after it", { "물리학", "화학" }, { "화학" }, QStringLiteral("f2") },
        { "the same folder twice", { "물리학", "물리학" }, { "강의함" }, std::nullopt },
        { "the default folder", { "화학", "강의함" }, { "강의함" }, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openDialog(QStringLiteral("Lecture 1"));
        for (const QString &tap : c.taps)
            tapChip(tap);
        EXPECT_EQ(litChips(), c.lit);

        click(confirmButton());

        ASSERT_TRUE(answered());
        EXPECT_EQ(*answer, (LectureSaveResult { QStringLiteral("Lecture 1"), c.folderId }));
    }
}

TEST_F(LectureSaveDialogUiTest, theConfirmButtonTakesAClickThatFollowsAChipRightAway)
{
    openDialog(QStringLiteral("Lecture 1"));
    QQuickItem *physics = chip(QStringLiteral("물리학"));
    ASSERT_TRUE(physics);
    ASSERT_TRUE(spinUntil([physics] { return physics->x() > 0; }));
    // A QPointer turns null when the chip is destroyed, which a raw pointer could not tell after
    // the events are drained.
    const QPointer<QQuickItem> tapped(physics);
    const QPoint onChip = centreOf(physics);
    // Both points are taken before any input, so that nothing has to be looked up between the
    // click on the chip and the one on the button.
    const QPoint onConfirm = centreOf(confirmButton());

    // As a hand does it: onto the chip and a click; a moment later across to the button and a click.
    QTest::mouseMove(&window, onChip);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, onChip);
    test::drainEvents();
    EXPECT_TRUE(tapped) << "a choice keeps the chips: one made anew takes the delivery of its tap with it";
    // Moves across in quarters of the way: for a distance of 100 px the offsets are 25, 50, 75 and
    // 100, so the last move ends exactly on the button.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(&window, onChip + (onConfirm - onChip) * step / 4);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, onConfirm);

    ASSERT_TRUE(answered()) << "the click on the button was lost";
    EXPECT_EQ(*answer, (LectureSaveResult { QStringLiteral("Lecture 1"), QStringLiteral("f1") }));
}

TEST_F(LectureSaveDialogUiTest, aBlankTitleCannotBeSubmittedAndASubmittedTitleIsTrimmed)
{
    openDialog(QString());
    EXPECT_FALSE(confirmButton()->isEnabled());
    type("   ");
    EXPECT_FALSE(confirmButton()->isEnabled());
    // Return and the button are two ways to submit, and the blank title has to hold back both.
    press(Qt::Key_Return);
    click(confirmButton());
    EXPECT_FALSE(answer.has_value());

    tapChip(QStringLiteral("화학"));
    // The tap went to a chip, so the focus is put back on the field for the keys that follow. The
    // test has not cleared the three blanks typed earlier, so the title to be trimmed can have
    // blanks at both ends.
    findInWindow("lectureTitleField")->forceActiveFocus();
    type("Physics 1  ");
    EXPECT_TRUE(confirmButton()->isEnabled());
    press(Qt::Key_Return);

    ASSERT_TRUE(answered());
    EXPECT_EQ(*answer, (LectureSaveResult { QStringLiteral("Physics 1"), QStringLiteral("f2") }));
}

// The answer joins the committed text with the syllable still in composition: "자료구조 3주" and "차"
// give "자료구조 3주차". In the second row nothing is committed, so a check of the committed text alone
// would find the title blank.
TEST_F(LectureSaveDialogUiTest, theTitleStillBeingComposedEnablesTheConfirmAndIsAnsweredWhole)
{
    test::ComposingContext context(&window);
    const struct
    {
        const char *name;
        QString committed;
        QString answer;
    } cases[] = {
        { "a committed part and its last syllable", QStringLiteral("자료구조 3주"), QStringLiteral("자료구조 3주차") },
        { "a one-syllable title still in composition", QString(), QStringLiteral("차") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openDialog(QString());
        findInWindow("lectureTitleField")->forceActiveFocus();
        context.type(c.committed, QStringLiteral("차"));
        test::drainEvents();
        EXPECT_TRUE(confirmButton()->isEnabled()) << "the composition alone enables it";

        click(confirmButton());
        ASSERT_TRUE(answered());
        EXPECT_EQ(*answer, (LectureSaveResult { c.answer, std::nullopt }));
    }
}

TEST_F(LectureSaveDialogUiTest, theTitleStopsAtItsLimitWithoutACounter)
{
    // Starts 20 characters over the limit to show that a preset title is cut as well; the "b"
    // typed afterwards must then change nothing.
    openDialog(QString(lectureTitleMaxLength + 20, QLatin1Char('a')));
    EXPECT_EQ(findInWindow("lectureTitleField")->property("text").toString().size(), lectureTitleMaxLength);
    type("b");
    EXPECT_EQ(findInWindow("lectureTitleField")->property("text").toString().size(), lectureTitleMaxLength);
    EXPECT_EQ(findInWindow("lectureTitleCounter"), nullptr);
}

TEST_F(LectureSaveDialogUiTest, aFolderMadeFromTheChipsIsChosenAndAnswered)
{
    openDialog(QStringLiteral("Lecture 1"));
    click(findInWindow("createFolderChip"));
    ASSERT_TRUE(openedPopupItem("textInputField"));
    type("Anatomy");
    click(besides(findInWindow("textInputField"), "dialogAction1"));

    // Waits for the new chip to be the one lit chip, which shows both that it was made and that
    // the choice moved off the default folder.
    ASSERT_TRUE(spinUntil([this] { return litChips() == QStringList { "Anatomy" }; }));
    std::optional<QString> madeId;
    for (const fakebackend::FakeFolder &folder : server->library.folders(server->user)) {
        if (folder.name == "Anatomy")
            madeId = QString::fromStdString(folder.id);
    }
    // The test does not choose the new folder's id, so it is looked up by name. Without this check
    // a missing folder would leave nullopt, which is also the answer for the default folder.
    ASSERT_TRUE(madeId);
    click(confirmButton());

    ASSERT_TRUE(answered());
    EXPECT_EQ(*answer, (LectureSaveResult { QStringLiteral("Lecture 1"), madeId }));
}

} // namespace
} // namespace tavoni
