/*
 * Runs the sheet of a listed chat from start to end without real dialogs. A test first queues the
 * answers on the scripted dialogs, then runs ChatActions::showSheet() through runToEnd(), and then
 * looks at three records: the dialogs asked, the calls and updates the fake service received, and
 * the snack bar messages gathered in `shown`. The records grow over a whole test, so a test that
 * runs several flows has to clear them or index past the earlier entries.
 */
#include "app/views/chat/lists/chat_actions.h"

#include "app/shell/snack_bar_host.h"
#include "tests/app/providers/chat/chat_notifier_fixture.h"
#include "tests/support/scripted_screen_dialogs.h"
#include "tests/support/served_container.h"

#include <gtest/gtest.h>

namespace tavoni::test {
namespace {

using Kind = AskedDialog::Kind;

/// The actions of a listed conversation, asked on a screen whose dialogs answer from a script, run through the chat
/// state of a served run over fake chat services. Messages land on that run's snack bars.
class ChatActionsTest : public ChatNotifierTest
{
protected:
    // The served run comes first, because the dialogs are built on its screen and host() reads
    // from its container.
    ChatActionsTest()
    {
        served = std::make_unique<ServedContainer>(chatOverrides());
        run = &served->container;
        dialogs = std::make_unique<ScriptedScreenDialogs>(served->screen);
        // A message is recorded only while a bar is visible, so hiding a bar adds nothing to
        // `shown`.
        QObject::connect(host(), &SnackBarHost::barChanged, served->screen, [this] {
            if (host()->visible())
                shown.append(host()->message());
        });
        svc();
    }
    // Tears down in the reverse order of the constructor: the bar is hidden while its host still
    // exists, and the dialogs go before the screen they were built on.
    ~ChatActionsTest() override
    {
        host()->hideCurrent();
        dialogs.reset();
        served.reset();
    }

    SnackBarHost *host() { return served->container.read(snackBarHostProvider); }
    // The chat state is passed as a function, so it is looked up when the flow asks for it and not
    // when the parts are put together. The function captures the fixture and must not outlive it.
    ChatActions::Parts parts()
    {
        return { dialogs.get(), [this]() -> ChatNotifier * { return &chat(); } };
    }
    // The id is fixed to c1, which the tests rely on when they mark the chat busy or look for
    // "trash c1".
    static ChatConversation conversation(const QString &title, bool pinned = false)
    {
        return ChatConversation { .id = QStringLiteral("c1"), .title = title, .pinned = pinned };
    }
    // Starts the flow detached and then settles, so the expectations after a call can take the
    // flow as finished.
    void runToEnd(QCoro::Task<void> flow)
    {
        async::spawn(std::move(flow), QStringLiteral("[test] "));
        settle();
    }

    std::unique_ptr<ServedContainer> served;
    std::unique_ptr<ScriptedScreenDialogs> dialogs;
    QStringList shown;
};

TEST_F(ChatActionsTest, TheSheetNamesAnUntitledChatAndDisablesDeleteWhileAnAnswerStreams)
{
    // Busy before the sheet is asked for, so the delete row is already disabled when the sheet is
    // built. The chat is also pinned, which is why the first row offers to unpin.
    svc().busy.insert(QStringLiteral("c1"));
    runToEnd(ChatActions::showSheet(parts(), conversation(QString(), true)));

    ASSERT_EQ(dialogs->asked().size(), 1);
    const AskedDialog &sheet = dialogs->asked().first();
    EXPECT_EQ(sheet.kind, Kind::actionSheet);
    EXPECT_EQ(sheet.title, QStringLiteral("채팅"));
    ASSERT_EQ(sheet.rows.size(), 3);
    EXPECT_EQ(sheet.rows[0].label, QStringLiteral("고정 해제"));
    EXPECT_EQ(sheet.rows[1].label, QStringLiteral("이름 변경"));
    EXPECT_EQ(sheet.rows[2].label, QStringLiteral("삭제"));
    EXPECT_TRUE(sheet.rows[2].disabled);
    EXPECT_FALSE(sheet.rows[2].destructive) << "a disabled delete is grey, not red";
    EXPECT_EQ(sheet.rows[2].subtitle, QStringLiteral("답을 받는 중에는 지울 수 없어요."));

    svc().busy.clear();
    // Answers are queued in the order the dialogs come: the choice on the sheet, then the yes to
    // the delete question.
    dialogs->chooseNext(QStringLiteral("delete"));
    dialogs->confirmNext(true);
    runToEnd(ChatActions::showSheet(parts(), conversation(QStringLiteral("광합성"))));
    // The list of asked dialogs goes on from the first run: index 0 is the sheet checked above, 1
    // the second sheet and 2 its delete question.
    const AskedDialog &allowed = dialogs->asked()[1];
    EXPECT_EQ(allowed.title, QStringLiteral("광합성"));
    EXPECT_EQ(allowed.rows[0].label, QStringLiteral("고정"));
    EXPECT_FALSE(allowed.rows[2].disabled);
    EXPECT_TRUE(allowed.rows[2].destructive);
    EXPECT_EQ(dialogs->asked()[2].kind, Kind::danger);
    EXPECT_EQ(dialogs->asked()[2].confirmLabel, QStringLiteral("휴지통으로 이동"));
    EXPECT_TRUE(svc().calls.contains(QStringLiteral("trash c1")));
    EXPECT_EQ(shown, QStringList({ QStringLiteral("채팅을 휴지통으로 옮겼어요.") }));
}

TEST_F(ChatActionsTest, ADeleteThatBecameRefusedAfterTheSheetOpenedDeletesNothing)
{
    dialogs->chooseNext(QStringLiteral("delete"));
    dialogs->confirmNext(true);
    // The answer starts streaming while the question is asked.
    dialogs->setWhenAsked([this](const AskedDialog &asked) {
        // The chat turns busy only at the delete question, so the sheet still offered delete and
        // the user's answer is yes. The refusal must therefore come from a check made after the
        // confirmation.
        if (asked.kind == Kind::danger)
            svc().busy.insert(QStringLiteral("c1"));
    });
    runToEnd(ChatActions::showSheet(parts(), conversation(QStringLiteral("광합성"))));

    EXPECT_FALSE(svc().calls.contains(QStringLiteral("trash c1")));
    EXPECT_EQ(shown, QStringList({ QStringLiteral("답을 받는 중에는 지울 수 없어요.") }));
}

TEST_F(ChatActionsTest, ARenameSendsOnlyATrimmedNewName)
{
    const struct
    {
        const char *name;
        // No value stands for a cancelled dialog, which differs from a typed text of spaces only.
        std::optional<QString> typed;
        QStringList sent;
    } cases[] = {
        { "a new name is sent trimmed", QStringLiteral("  세포 호흡  "), { QStringLiteral("title=세포 호흡") } },
        { "the same name sends nothing", QStringLiteral("광합성"), {} },
        { "spaces only send nothing", QStringLiteral("   "), {} },
        { "a cancelled dialog sends nothing", std::nullopt, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Updates from the case before would otherwise count here. The asked dialogs are not
        // cleared, which is why the newest one is read with last().
        svc().updates.clear();
        dialogs->chooseNext(QStringLiteral("rename"));
        dialogs->typeNext(c.typed);
        runToEnd(ChatActions::showSheet(parts(), conversation(QStringLiteral("광합성"))));
        EXPECT_EQ(svc().updates, c.sent);
        const AskedDialog &input = dialogs->asked().last();
        EXPECT_EQ(input.kind, Kind::textInput);
        EXPECT_EQ(input.title, QStringLiteral("채팅 이름 변경"));
        EXPECT_EQ(input.initialValue, QStringLiteral("광합성"));
        EXPECT_EQ(input.maxLength, 100);
    }
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(ChatActionsTest, ALeftScreenSendsNothingAndAFailureSaysWhatFailed)
{
    // The screen goes while the rename dialog is open; the dialog goes with it.
    dialogs->chooseNext(QStringLiteral("rename"));
    // Waits for the text input because the sheet must still be answered for the rename dialog to
    // open. No typed answer is queued, and the zero pending answers below show that the sheet's
    // choice was used up.
    dialogs->setWhenAsked([this](const AskedDialog &asked) {
        if (asked.kind == Kind::textInput)
            dialogs->setMounted(false);
    });
    runToEnd(ChatActions::showSheet(parts(), conversation(QStringLiteral("광합성"))));
    EXPECT_TRUE(svc().updates.isEmpty());
    EXPECT_EQ(dialogs->pendingAnswers(), 0);
    dialogs->setMounted(true);
    // Without removing the hook, the rename case below would unmount the screen again at its text
    // input and show no message.
    dialogs->setWhenAsked({});

    const struct
    {
        const char *name;
        bool pinned;
        const char *choice;
        QString message;
    } cases[] = {
        { "pin", false, "pin", QStringLiteral("고정하지 못했어요. 잠시 후 다시 시도해주세요.") },
        { "unpin", true, "pin", QStringLiteral("고정을 풀지 못했어요. 잠시 후 다시 시도해주세요.") },
        { "rename", false, "rename", QStringLiteral("이름을 바꾸지 못했어요. 잠시 후 다시 시도해주세요.") },
    };
    svc().failUpdates = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        host()->hideCurrent();
        dialogs->chooseNext(QString::fromLatin1(c.choice));
        // Only rename opens a second dialog; a typed answer queued for a pin case would be left
        // over. The new name has to differ from the current title, since an unchanged name sends
        // nothing and so could not fail.
        if (QLatin1String(c.choice) == QLatin1String("rename"))
            dialogs->typeNext(QStringLiteral("새 이름"));
        runToEnd(ChatActions::showSheet(parts(), conversation(QStringLiteral("광합성"), c.pinned)));
        EXPECT_EQ(shown, QStringList({ c.message }));
    }
}

} // namespace
} // namespace tavoni::test
