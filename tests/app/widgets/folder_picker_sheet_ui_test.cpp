/*
 * Opens the folder sheet through `ModalScreenDialogs` over a fake library and works it with clicks
 * and keys as a user would. `openSheet` copies the server's folders to the device, loads a screen
 * and starts a coroutine that stores the sheet's answer in `answer`. A test then taps a row,
 * creates a folder or dismisses the sheet, and waits with `answered`. Since `answer` is filled
 * only when the sheet's task ends, an empty outer optional means that the sheet has not answered
 * yet. Bars and log lines gathered by the base classes show how a failed create is reported.
 */
#include "app/widgets/screen_dialogs.h"
#include "tests/app/widgets/folder_library_window.h"
#include "tests/app/widgets/tap_probes.h"
#include "tests/support/event_loop.h"

#include <memory>
#include <optional>
#include <string>

namespace tavoni {
namespace {

using fakebackend::Reply;
using test::spinUntil;

constexpr char foldersRoute[] = "/api/v1/folders";

// The sheet "폴더 선택" as a screen asks for it, over the folders of the fake library.
class FolderPickerSheetUiTest : public test::FolderLibraryWindow
{
public:
    // Opens the sheet from a screen once the device holds the server's folders; `beneath` goes into the screen.
    void openSheet(const char *beneath = "")
    {
        copyFolders();
        // The sheet of a row before may still be fading out.
        ASSERT_TRUE(spinUntil([this] { return !findInWindow("folderPickerCreate"); }));
        load(QByteArray("Item { objectName: \"screen\"; anchors.fill: parent; property int beneath: 0\n") + beneath
            + " }");
        // Made anew for each sheet, because it is tied to the screen item of the scene just
        // loaded.
        dialogs = std::make_unique<ModalScreenDialogs>(find("screen"));
        // Drops the answer of the sheet before, or `answered` would return at once with the old
        // one.
        answer.reset();
        // The task is kept in a member because the sheet is answered later, after this method has
        // returned.
        asking = take(dialogs->pickFolder(), &answer);
        ASSERT_TRUE(openedPopupItem("folderPickerCreate"));
    }

    // A null inner optional is a sheet closed without a choice; the outer one gets a value in
    // either case.
    static QCoro::Task<void> take(
        QCoro::Task<std::optional<QString>> asked, std::optional<std::optional<QString>> *into)
    {
        *into = co_await std::move(asked);
    }

    bool answered()
    {
        return spinUntil([this] { return answer.has_value(); });
    }

    // Taps "새 폴더" and names the folder in the question that opens over the sheet.
    void createNamed(const char *name)
    {
        click(findInWindow("folderPickerCreate"));
        // A failed assertion leaves only this method, not the test that called it.
        ASSERT_TRUE(openedPopupItem("textInputField"));
        EXPECT_EQ(findInWindow("dialogTitle")->property("text").toString(), QStringLiteral("새 폴더"));
        type(name);
        // The buttons are made anew when the typed name enables the confirming one.
        click(findInWindow("dialogAction1"));
    }

    std::unique_ptr<ModalScreenDialogs> dialogs;
    std::optional<QCoro::Task<void>> asking;
    std::optional<std::optional<QString>> answer;
};

TEST_F(FolderPickerSheetUiTest, rowsFollowTheFolderListAndATappedRowAnswersItsFolder)
{
    addFolder("f-default", "강의함", true);
    addFolder("f2", "화학");
    addFolder("f1", "물리학");
    const struct
    {
        const char *tapped;
        QString answer;
    } cases[] = {
        { "화학", QStringLiteral("f2") },
        { "강의함", QStringLiteral("f-default") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tapped);
        openSheet();
        EXPECT_EQ(findInWindow("sheetTitle")->property("text").toString(), QStringLiteral("폴더 선택"));
        // The rows keep the order in which the folders were added, not an alphabetical one.
        EXPECT_EQ(propertyOfAll("folderPickerRow", "label"), (QStringList { "강의함", "화학", "물리학" }));
        // The default folder has an icon label of its own, while the others share the general one.
        EXPECT_EQ(propertyOfAll("folderPickerRow", "iconLabel"), (QStringList { "강의함", "폴더", "폴더" }));

        for (QQuickItem *row : allInWindow("folderPickerRow")) {
            if (row->property("label").toString() == QString::fromUtf8(c.tapped))
                click(row);
        }
        ASSERT_TRUE(answered());
        EXPECT_EQ(*answer, c.answer);
    }
}

TEST_F(FolderPickerSheetUiTest, aTappedRowTakesTheClickFromWhateverLiesBeneathTheSheet)
{
    addFolder("f-default", "강의함", true);
    addFolder("f2", "화학");
    for (const auto &under : test::tapProbesBeneath) {
        SCOPED_TRACE(under.name);
        openSheet(under.qml);
        for (QQuickItem *row : allInWindow("folderPickerRow")) {
            if (row->property("label").toString() == QStringLiteral("화학"))
                click(row);
        }
        ASSERT_TRUE(answered());
        EXPECT_EQ(*answer, QStringLiteral("f2"));
        // `openSheet` starts this property at 0, so any other value means that the tap went
        // through the sheet.
        EXPECT_EQ(find("screen")->property("beneath").toInt(), 0);
    }
}

TEST_F(FolderPickerSheetUiTest, aDismissedSheetAnswersNoneAndALongListScrollsWithinHalfTheWindow)
{
    addFolder("f-default", "강의함", true);
    // With the default folder this makes 21 rows, enough for the content to be taller than the
    // list, whose height may not pass half the window.
    for (int n = 1; n <= 20; ++n)
        addFolder("f" + std::to_string(n), "folder " + std::to_string(n));
    openSheet();

    const QQuickItem *list = findInWindow("folderPickerList");
    EXPECT_LE(list->height(), window.height() / 2);
    EXPECT_GT(list->property("contentHeight").toReal(), list->height());
    EXPECT_TRUE(findInWindow("folderPickerCreate")->isVisible());

    press(Qt::Key_Escape);
    ASSERT_TRUE(answered());
    // The outer optional is known to be set here, so this looks at the inner one: the sheet has
    // answered, and with no folder.
    EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(FolderPickerSheetUiTest, withoutFoldersOnlyNewFolderShowsAndItClosesWithTheFolderItMade)
{
    openSheet();
    EXPECT_TRUE(allInWindow("folderPickerRow").isEmpty());

    createNamed("Anatomy");

    ASSERT_TRUE(answered());
    // Read from the fake server's own store, so the folder was really created there and the answer
    // can be matched with the id it was given.
    const auto made = server->library.folders(server->user);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.front().name, "Anatomy");
    EXPECT_EQ(*answer, QString::fromStdString(made.front().id));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(FolderPickerSheetUiTest, aFailedCreateLogsAndShowsWhyAndLeavesTheSheetOpenToTryAgain)
{
    // The first reply carries a sentence of its own, which must be shown unchanged. The second is
    // a success whose body is an array, so a fixed sentence is shown and the log line is marked
    // `unknown`.
    const struct
    {
        const char *name;
        Reply reply;
        QString message;
        QString logStart;
    } cases[] = {
        { "refused with the server's sentence",
            Reply::json(409, R"({"error":"FOLDER_EXISTS","message":"같은 이름의 폴더가 이미 있어요"})"),
            QStringLiteral("같은 이름의 폴더가 이미 있어요"), QStringLiteral("[FolderPicker] 폴더 생성 실패: ") },
        { "an answer that is no object", Reply::json(200, "[]"),
            QStringLiteral("폴더를 만들지 못했어요. 잠시 후 다시 시도해주세요."),
            QStringLiteral("[FolderPicker] 폴더 생성 실패(unknown): ") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->backend.on("POST", foldersRoute, c.reply);
        openSheet();
        // Cleared after the sheet is open, so that what is compared below comes from the create
        // alone.
        shown.clear();
        logLines.clear();

        createNamed("Anatomy");

        ASSERT_TRUE(spinUntil([this] { return !shown.isEmpty(); }));
        EXPECT_EQ(shown, QStringList { c.message });
        ASSERT_FALSE(logLines.isEmpty());
        EXPECT_TRUE(logLines.last().startsWith(c.logStart)) << logLines.last().toStdString();
        // The outer optional is still empty, so the sheet has not closed, not even with an answer
        // of none.
        EXPECT_FALSE(answer.has_value());
        EXPECT_TRUE(findInWindow("folderPickerCreate")->isVisible());

        // The create row takes a tap again: the question opens once more.
        click(findInWindow("folderPickerCreate"));
        ASSERT_TRUE(openedPopupItem("dialogAction0"));
        click(findInWindow("dialogAction0"));
        // The name question must be gone before the next click, or the click could land on the
        // question instead of beside the sheet.
        ASSERT_TRUE(spinUntil([this] { return !findInWindow("textInputField"); }));
        // A tap near the window's corner falls outside the sheet and dismisses it, which also ends
        // this case's task before the next one starts.
        click(QPoint(10, 10));
        ASSERT_TRUE(answered());
        EXPECT_EQ(*answer, std::nullopt);
    }
}

} // namespace
} // namespace tavoni
