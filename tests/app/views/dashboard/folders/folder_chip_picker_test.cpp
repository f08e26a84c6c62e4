/*
 * Runs a folder chip picker controller without its QML, against scripted dialogs, hand-drawn
 * frames and a promise that answers for the server. Folder and lecture lists go in through
 * showFolders and showLectures, taps through tapFolder and createFolder. Each choice comes out of
 * the chosen signal and is handed straight back with setSelectedFolderId, as a form would do. The
 * tests then read the chip order, the lit chips, the reported ids and the snack bar messages. A
 * choice that vanished from the list is reset only on a drawn frame, so those tests pump frames
 * before they look.
 */
#include "app/views/dashboard/folders/folder_chip_picker_controller.h"
#include "tests/doubles/manual_frame_scheduler.h"

#include "app/shell/snack_bar_host.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/future.h"
#include "tests/app/views/dashboard/folders/folder_cards.h"
#include "tests/support/event_loop.h"
#include "tests/support/scripted_screen_dialogs.h"
#include "tests/support/served_container.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <memory>
#include <stdexcept>
#include <utility>

namespace tavoni {
namespace {

using test::day;
using test::folder;
using test::lecture;
using test::today;

// Turns the promise's future into the task that the createFolder part returns. An exception set on
// the promise is thrown again at co_await and so reaches the picker. The future is taken by value,
// so it lives in the coroutine while that waits.
QCoro::Task<std::optional<Folder>> answerOf(async::Future<std::optional<Folder>> answer)
{
    co_return co_await answer;
}

// Given in another order than the chips should have: the default D comes first, then C (lecture
// today), A (lecture yesterday) and B, which has no lecture.
const QList<Folder> listed { folder("A"), folder("B"), folder("C"), folder("D", true) };
const QList<Lecture> lectures { lecture("A", today - day), lecture("C", today) };

// A picker inside a form item, with frames drawn by hand, scripted dialogs on a run's screen (so messages reach
// that run's snack bars) and a server whose create answers when the test says. The form takes each choice.
class FolderChipPickerTest : public ::testing::Test
{
protected:
    FolderChipPickerTest()
    {
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run.screen);
        picker = new FolderChipPickerController(form.get());
        FolderChipPickerParts parts;
        parts.dialogs = dialogs.get();
        parts.frames = &frames;
        parts.createFolder = [this](QString name) {
            // The name is noted before the future is handed out, so a test can check what was sent
            // while the answer is still open.
            createdNames.append(name);
            return answerOf(server.future());
        };
        picker->setParts(std::move(parts));
        // Without the write-back the picker would report a tap but keep its old selection, and the
        // next tap would be judged against that. An empty id stands for the default folder.
        QObject::connect(picker, &FolderChipPickerController::chosen, picker, [this](const QString &id) {
            chosen.append(id);
            picker->setSelectedFolderId(id);
        });
        QObject::connect(host(), &SnackBarHost::barChanged, run.screen, [this] {
            // A change that leaves no bar visible carries no message to record.
            if (host()->visible())
                shown.append(host()->message());
        });
    }

    // Runs before the members are destroyed, while the container that holds the host still exists.
    ~FolderChipPickerTest() override { host()->hideCurrent(); }

    // Both lists are passed as loaded. With false for the folders the create chip stays off, as
    // the last test checks.
    void givenLoaded(const QList<Folder> &folders = listed)
    {
        picker->showLectures(lectures, true);
        picker->showFolders(folders, true);
    }

    QStringList chipIds() const
    {
        QStringList ids;
        for (const Folder &chip : picker->chips())
            ids.append(chip.id);
        return ids;
    }

    // Reads the model roles, as a view would, and collects every selected row, so two lit chips at
    // once would show up as a failure.
    QStringList litChips() const
    {
        QStringList ids;
        for (int row = 0; row < picker->rowCount(); ++row) {
            const QModelIndex index = picker->index(row);
            if (picker->data(index, FolderChipPickerController::SelectedRole).toBool())
                ids.append(picker->data(index, FolderChipPickerController::FolderIdRole).toString());
        }
        return ids;
    }

    SnackBarHost *host() { return run.container.read(snackBarHostProvider); }

    test::ServedContainer run;
    std::unique_ptr<QQuickItem> form = std::make_unique<QQuickItem>();
    ManualFrameScheduler frames;
    std::unique_ptr<test::ScriptedScreenDialogs> dialogs;
    // Belongs to the form: once form is reset this pointer must not be used.
    FolderChipPickerController *picker = nullptr;
    // Settled at most once in a test, so a test can have only one creation answered.
    async::Promise<std::optional<Folder>> server;
    QStringList createdNames;
    QStringList chosen;
    QStringList shown;
};

TEST_F(FolderChipPickerTest, aSecondTapOnAChipGoesBackToTheDefault)
{
    givenLoaded();
    EXPECT_EQ(litChips(), QStringList { "D" }) << "nothing chosen lights the default chip only";

    struct Tap
    {
        const char *folderId;
        const char *reported;
        QStringList lit;
    };
    // The taps build on each other. The second finds A already chosen, so it reports an empty id
    // and D lights up. Tapping D reports an empty id too, whether C or nothing was chosen before.
    const QList<Tap> taps {
        { "A", "A", { "A" } },
        { "A", "", { "D" } },
        { "C", "C", { "C" } },
        { "D", "", { "D" } },
        { "D", "", { "D" } },
    };
    for (const Tap &tap : taps) {
        picker->tapFolder(QString::fromUtf8(tap.folderId));
        EXPECT_EQ(chosen.last(), QString::fromUtf8(tap.reported)) << "tap on " << tap.folderId;
        EXPECT_EQ(litChips(), tap.lit) << "tap on " << tap.folderId;
    }
}

TEST_F(FolderChipPickerTest, theOrderStaysWhileALectureIsAddedAndLaterFoldersComeLast)
{
    givenLoaded();
    ASSERT_EQ(chipIds(), (QStringList { "D", "C", "A", "B" }));

    // Sorted afresh, B would move ahead of C because its lecture is a day newer. The order from
    // the first load must hold, and E goes last although the new list has it second.
    picker->showLectures(lectures + QList<Lecture> { lecture("B", today + day) }, true);
    picker->showFolders({ folder("A"), folder("E"), folder("B"), folder("C"), folder("D", true) }, true);

    EXPECT_EQ(chipIds(), (QStringList { "D", "C", "A", "B", "E" }));
}

TEST_F(FolderChipPickerTest, aFolderMadeInlineIsChosenRightAfterTheDefaultBeforeTheListRefreshes)
{
    givenLoaded();
    dialogs->typeNext(QStringLiteral("해부학"));
    // A second tap while the name is asked for asks nothing more.
    bool tappedAgain = false;
    // Runs from inside the open name dialog. The exchange sets the flag before the nested call, so
    // the hook taps only once even if that call were to ask again.
    dialogs->setWhenAsked([this, &tappedAgain](const test::AskedDialog &) {
        if (!std::exchange(tappedAgain, true))
            picker->createFolder();
    });
    picker->createFolder();
    // Removes the hook, which refers to a local variable, before the later taps.
    dialogs->setWhenAsked({});

    EXPECT_TRUE(picker->creating());
    EXPECT_FALSE(picker->canCreate());
    EXPECT_EQ(picker->createLabel(), QStringLiteral("만드는 중…"));
    picker->createFolder();
    ASSERT_EQ(dialogs->asked().size(), 1) << "a tap while the server works asks nothing";
    EXPECT_EQ(dialogs->asked().first().title, QStringLiteral("새 폴더"));
    EXPECT_EQ(createdNames, QStringList { "해부학" });

    // The picker picks up the answer on the event loop, so the test spins until creating ends.
    server.setValue(std::optional<Folder>(folder("N")));
    ASSERT_TRUE(test::spinUntil([this] { return !picker->creating(); }));
    EXPECT_EQ(picker->createLabel(), QStringLiteral("+ 새 폴더"));
    EXPECT_EQ(chosen, QStringList { "N" });
    EXPECT_EQ(chipIds(), (QStringList { "D", "N", "C", "A", "B" })) << "shown before the folder list has it";
    EXPECT_EQ(litChips(), QStringList { "N" });

    // A pending reset would fire on this frame and add an empty id to chosen.
    frames.pump();
    EXPECT_EQ(chosen, QStringList { "N" }) << "a choice the list does not hold yet is no vanished choice";

    // The list has N last, yet N keeps its place behind D, both when first listed and when the
    // same list comes again after a frame.
    picker->showFolders(listed + QList<Folder> { folder("N") }, true);
    frames.pump();
    picker->showFolders(listed + QList<Folder> { folder("N") }, true);
    EXPECT_EQ(chipIds(), (QStringList { "D", "N", "C", "A", "B" })) << "stays after the default once listed";
    EXPECT_EQ(chosen, QStringList { "N" });
}

TEST_F(FolderChipPickerTest, aChoiceDeletedElsewhereFallsBackToTheDefaultAfterTheFrame)
{
    givenLoaded();
    picker->tapFolder(QStringLiteral("A"));
    ASSERT_EQ(chosen, QStringList { "A" });

    // Two refreshes without A in a row must queue one reset between them, not two.
    picker->showFolders({ folder("B"), folder("C"), folder("D", true) }, true);
    picker->showFolders({ folder("B"), folder("C"), folder("D", true) }, true);
    EXPECT_EQ(chosen, QStringList { "A" }) << "nothing before the frame";
    EXPECT_EQ(frames.waiting(), 1) << "one reset at a time";

    frames.pump();
    EXPECT_EQ(chosen, (QStringList { "A", "" }));
    EXPECT_EQ(litChips(), QStringList { "D" });
}

TEST_F(FolderChipPickerTest, aVanishedChoiceIsKeptWhenTheFormMovedOnOrClosedBeforeTheFrame)
{
    givenLoaded();
    picker->tapFolder(QStringLiteral("A"));
    picker->showFolders({ folder("B"), folder("C"), folder("D", true) }, true);
    // The reset queued for A is still waiting here. When the frame comes B is chosen and still
    // listed, so nothing may be reported.
    picker->tapFolder(QStringLiteral("B"));
    frames.pump();
    EXPECT_EQ(chosen, (QStringList { "A", "B" }));

    picker->showFolders({ folder("C"), folder("D", true) }, true);
    // Destroys the picker while a reset for B waits. The pump after it must not reach the picker,
    // and chosen can still be read because the fixture owns it.
    form.reset();
    frames.pump();
    EXPECT_EQ(chosen, (QStringList { "A", "B" }));
}

TEST_F(FolderChipPickerTest, aFailedOrCancelledCreationLeavesThePickerUsable)
{
    givenLoaded();
    dialogs->typeNext(std::nullopt);
    picker->createFolder();
    EXPECT_TRUE(picker->canCreate());
    EXPECT_TRUE(createdNames.isEmpty());

    dialogs->typeNext(QStringLiteral("해부학"));
    picker->createFolder();
    // Comes out of the co_await in answerOf. The user sees a fixed sentence, not the exception's
    // text.
    server.setException(std::make_exception_ptr(std::runtime_error("disk full")));
    ASSERT_TRUE(test::spinUntil([this] { return !picker->creating(); }));
    EXPECT_EQ(shown, QStringList { "폴더를 만들지 못했어요. 잠시 후 다시 시도해주세요." });
    EXPECT_TRUE(picker->canCreate());
    EXPECT_TRUE(chosen.isEmpty());

    // Cancelled on purpose, since the promise is already settled. The count of three is the first
    // cancelled dialog, the failed creation and this one.
    dialogs->typeNext(std::nullopt);
    picker->createFolder();
    EXPECT_EQ(dialogs->asked().size(), 3) << "the next tap asks again";
}

TEST_F(FolderChipPickerTest, theCreateChipWaitsForTheFolderList)
{
    picker->showFolders({}, false);
    EXPECT_FALSE(picker->canCreate());
    picker->createFolder();
    EXPECT_TRUE(dialogs->asked().isEmpty());
}

} // namespace
} // namespace tavoni
