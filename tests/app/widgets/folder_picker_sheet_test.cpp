/*
 * Tests `FolderPickerSheetController` without its QML: its rows, its quick create, and a create
 * that fails after the sheet or its screen has gone. Scripted dialogs supply the typed name, and
 * the `createFolder` part waits on the promise `server`. A test can thus start a create, change
 * things while it hangs, and then settle the promise. Signals and the log sink fill lists of
 * chosen ids, shown messages and log lines, which the tests compare.
 */
#include "app/widgets/folder_picker_sheet.h"

#include "app/shell/snack_bar_host.h"
#include "platform/async/future.h"
#include "platform/http/request_failure.h"
#include "platform/log/log.h"
#include "tests/support/event_loop.h"
#include "tests/support/scripted_screen_dialogs.h"
#include "tests/support/served_container.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <stdexcept>

namespace tavoni {
namespace {

QCoro::Task<std::optional<Folder>> answerOf(async::Future<std::optional<Folder>> answer)
{
    // Wraps the future in a QCoro task, the form in which the sheet's `createFolder` part hands
    // back its answer.
    co_return co_await answer;
}

// The sheet's quick create with the name typed from a script and a server that answers when the test says; the
// sheet may close while the server works.
class FolderPickerSheetTest : public ::testing::Test
{
protected:
    FolderPickerSheetTest()
    {
        log::setSink([this](const QString &line) { logLines.append(line); });
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run.screen);
        QObject::connect(host(), &SnackBarHost::barChanged, run.screen, [this] {
            // A change that leaves the bar hidden is no message, so only a visible bar is
            // recorded.
            if (host()->visible())
                shown.append(host()->message());
        });
        makeSheet();
    }

    void makeSheet()
    {
        sheet = new FolderPickerSheetController(run.screen);
        FolderPickerSheetParts parts;
        parts.dialogs = dialogs.get();
        // Reads `server` when a create runs and not when the sheet is made, so a test may replace
        // the promise in between.
        parts.createFolder = [this](QString name) {
            createdNames.append(name);
            return answerOf(server.future());
        };
        sheet->setParts(std::move(parts));
        QObject::connect(
            sheet, &FolderPickerSheetController::chosen, run.screen, [this](const QString &id) { chosen.append(id); });
    }

    static Folder folder(const char *id, const char *name, bool isDefault = false)
    {
        Folder made;
        made.id = QString::fromUtf8(id);
        made.name = QString::fromUtf8(name);
        made.isDefault = isDefault;
        return made;
    }

    ~FolderPickerSheetTest() override
    {
        host()->hideCurrent();
        // The sink captures `this`, so it has to be removed before the fixture's lists are
        // destroyed.
        log::setSink({});
    }

    SnackBarHost *host() { return run.container.read(snackBarHostProvider); }

    test::ServedContainer run;
    std::unique_ptr<test::ScriptedScreenDialogs> dialogs;
    QPointer<FolderPickerSheetController> sheet;
    async::Promise<std::optional<Folder>> server;
    QStringList createdNames;
    QStringList chosen;
    QStringList shown;
    QStringList logLines;
};

TEST_F(FolderPickerSheetTest, rowsAreTheListsFoldersInItsOrderAndNoneWhileItHasNoValue)
{
    // The default folder stands second here, so a sheet that moved it to the front would fail.
    const QList<Folder> listed { folder("f2", "화학"), folder("f0", "강의함", true) };
    sheet->showFolders(listed, true);
    EXPECT_EQ(sheet->rows(), listed);
    EXPECT_EQ(sheet->data(sheet->index(1), FolderPickerSheetController::IsDefaultRole), QVariant(true));

    // The same folders are passed, but with `false` for having a value, and that alone must empty
    // the rows.
    sheet->showFolders(listed, false);
    EXPECT_TRUE(sheet->rows().isEmpty());
}

TEST_F(FolderPickerSheetTest, aCreateTheServerAnswersClosesWithTheNewFolderOrWithNoneWhenItIsUnreadable)
{
    const struct
    {
        const char *name;
        std::optional<Folder> answered;
        QString closedWith;
    } cases[] = {
        { "a folder", folder("f9", "해부학"), QStringLiteral("f9") },
        { "no folder", std::nullopt, QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A promise can be settled once, so each case starts with a new one.
        server = {};
        chosen.clear();
        // A name is ready for a second question too, which a second tap while the server works must not ask.
        while (dialogs->pendingAnswers() < 2)
            dialogs->typeNext(QStringLiteral("해부학"));
        sheet->createFolder();
        sheet->createFolder();
        ASSERT_EQ(createdNames.size(), 1);
        // Two names were ready and one is left, so the second call asked no question.
        EXPECT_EQ(dialogs->pendingAnswers(), 1);
        createdNames.clear();

        server.setValue(c.answered);
        ASSERT_TRUE(test::spinUntil([this] { return !chosen.isEmpty(); }));
        // An answer without a folder still closes the sheet, but with an empty id.
        EXPECT_EQ(chosen, QStringList { c.closedWith });
        EXPECT_TRUE(shown.isEmpty());
    }
}

TEST_F(FolderPickerSheetTest, onceTheSheetIsGoneAFailedCreateIsLoggedButShowsNothing)
{
    const struct
    {
        const char *name;
        bool deleteSheet;
    } cases[] = {
        { "the sheet closed and went away", true },
        { "the sheet's screen is gone", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server = {};
        logLines.clear();
        // Undoes what an earlier case may have changed, so the cases do not depend on their order.
        dialogs->setMounted(true);
        makeSheet();
        dialogs->typeNext(QStringLiteral("해부학"));
        sheet->createFolder();
        // The typed name has been used up, so the create is under way before the sheet or the
        // screen goes.
        ASSERT_EQ(dialogs->pendingAnswers(), 0);
        if (c.deleteSheet)
            delete sheet.data();
        else
            dialogs->setMounted(false);

        server.setException(std::make_exception_ptr(std::runtime_error("broken")));
        ASSERT_TRUE(test::spinUntil([this] { return !logLines.isEmpty(); }));
        // A plain `runtime_error` is no request failure with a message of its own, so the line
        // carries the `unknown` mark.
        EXPECT_TRUE(logLines.last().startsWith(QStringLiteral("[FolderPicker] 폴더 생성 실패(unknown): ")));
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_TRUE(chosen.isEmpty());
    }
}

} // namespace
} // namespace tavoni
