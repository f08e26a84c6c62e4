/*
 * Checks which conversation a lecture shows, chosen from what the device and the server know of
 * it. A case fills the fake service, opens the lecture, then compares the chosen thread and often
 * the calls the service received. The fake must be filled before the lecture opens, since the
 * decision starts asking at once. Further tests make a local step throw, hold the server's list
 * behind a gate to act meanwhile, and follow typed text between threads.
 */
#include "tests/app/providers/chat/chat_notifier_fixture.h"

namespace tavoni::test {
namespace {

// Used in shows for a draft: its id is made during the decision, so the loop asks isDraft()
// instead of comparing ids.
const QString kNewChat = QStringLiteral("<new chat>");

/// What the device and the server know of one lecture's conversations, and which thread the decision must choose.
struct DecisionCase
{
    const char *name;
    bool legacy = false;
    std::optional<QString> local;
    // Needs local: given() reads the id from it without a check.
    bool localUnsent = false;
    /// None: the server cannot be reached.
    std::optional<LectureChats> server;
    ChatSyncResult adopt = ChatSyncResult::synced;
    /// A conversation id, kNewChat, or none: still deciding.
    std::optional<QString> shows;
    // Compared whole and in order. The fake does not record hasLegacy, latestLocalConversationId
    // or hasUnsent, so those questions do not appear here.
    QStringList calls;
    bool historyError = false;
};

class ThreadDecisionTest : public ChatNotifierTest
{
protected:
    // Adds to the fake's sets and clears none of them, so it relies on a fresh fake after
    // rebuild(); leftover legacy rows would change the next case.
    void given(const DecisionCase &c)
    {
        FakeChatService &s = svc();
        if (c.legacy)
            s.legacy.insert(kLecture);
        if (c.local)
            s.localLatest.insert(kLecture, *c.local);
        if (c.localUnsent)
            s.unsent.insert(*c.local);
        s.serverList = c.server;
        s.adoptResult = c.adopt;
    }
};

TEST_F(ThreadDecisionTest, TheDecisionPrefersUnsentLocalThenTheServersLatestThenANewChatThenTheNewestLocal)
{
    const auto latest = [](const char *id) { return serverNaming(QString::fromLatin1(id)); };
    // Members left out keep their defaults, so a row without server is offline. The first two rows
    // differ only in localUnsent: with it, "local" is synced though the list names "server";
    // without it, "server" is revived and then synced. The list is asked for even when the local
    // question wins.
    const QList<DecisionCase> cases {
        { .name = "an unsent local question wins over the server's latest",
            .local = QStringLiteral("local"),
            .localUnsent = true,
            .server = latest("server"),
            .shows = QStringLiteral("local"),
            .calls = { QStringLiteral("list L1"), QStringLiteral("sync local") } },
        { .name = "the server's latest conversation",
            .local = QStringLiteral("local"),
            .server = latest("server"),
            .shows = QStringLiteral("server"),
            .calls = { QStringLiteral("list L1"), QStringLiteral("revive server"), QStringLiteral("sync server") } },
        { .name = "legacy rows are adopted into the server's latest",
            .legacy = true,
            .server = latest("server"),
            .shows = QStringLiteral("server"),
            .calls = { QStringLiteral("list L1"), QStringLiteral("adopt L1>server"), QStringLiteral("revive server"),
                QStringLiteral("sync server") } },
        { .name = "a failed adoption leaves the lecture deciding with its legacy preview",
            .legacy = true,
            .server = latest("server"),
            .adopt = ChatSyncResult::unreachable,
            .shows = std::nullopt,
            .calls = { QStringLiteral("list L1"), QStringLiteral("adopt L1>server") } },
        { .name = "no conversation on the server: legacy rows go and a new chat starts",
            .legacy = true,
            .server = LectureChats {},
            .shows = kNewChat,
            .calls = { QStringLiteral("list L1"), QStringLiteral("discard L1") } },
        { .name = "offline: the newest local conversation",
            .local = QStringLiteral("local"),
            .shows = QStringLiteral("local"),
            .calls = { QStringLiteral("list L1"), QStringLiteral("sync local") } },
        { .name = "offline with nothing local: the history error",
            .shows = std::nullopt,
            .calls = { QStringLiteral("list L1") },
            .historyError = true },
    };
    for (const DecisionCase &c : cases) {
        SCOPED_TRACE(c.name);
        chat().rebuild();
        given(c);
        auto unfollow = open(kLecture);
        const ChatThread thread = state().threadFor(kLecture);
        // An empty shows is tested first, as the later branches dereference it.
        if (!c.shows)
            EXPECT_TRUE(thread.isDeciding());
        else if (*c.shows == kNewChat)
            EXPECT_TRUE(state().isDraft(kLecture));
        else
            EXPECT_EQ(thread, ChatThread::conversation(*c.shows));
        EXPECT_EQ(svc().calls, c.calls);
        EXPECT_EQ(state().hasHistoryLoadError(kLecture), c.historyError);
        unfollow();
    }
}

TEST_F(ThreadDecisionTest, AFailingLocalStepEndsTheDecisionAsFailedAndTheAppsReturnDecidesAgain)
{
    const struct
    {
        // Must match the name the fake passes to failIfAsked(); with other text the step would
        // succeed and the lecture would settle on "server".
        const char *step;
        // Holds what the decision needs to reach the step: hasUnsent is asked about a local id,
        // and adoptLegacy needs legacy rows plus a server conversation to take them.
        DecisionCase device;
        /// Without rows of the device to show meanwhile, the history error shows.
        bool historyError;
    } cases[] = {
        { "hasLegacy", { .name = "", .server = serverNaming(QStringLiteral("server")) }, true },
        { "latestLocalConversationId", { .name = "", .server = serverNaming(QStringLiteral("server")) }, true },
        { "hasUnsent",
            { .name = "", .local = QStringLiteral("local"), .server = serverNaming(QStringLiteral("server")) }, false },
        { "adoptLegacy", { .name = "", .legacy = true, .server = serverNaming(QStringLiteral("server")) }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        chat().rebuild();
        given(c.device);
        svc().failing.insert(QString::fromLatin1(c.step));
        auto unfollow = open(kLecture);
        // The server's list names a conversation, but a failed step must leave the thread
        // undecided instead of falling through to it.
        EXPECT_TRUE(state().threadFor(kLecture).isDeciding());
        EXPECT_EQ(state().hasHistoryLoadError(kLecture), c.historyError);

        // Cleared before the app's return, or the second decision would throw at the same step.
        svc().failing.clear();
        async::spawn(chat().onAppResumed(), QStringLiteral("[test] "));
        settle();
        EXPECT_EQ(state().threadFor(kLecture), ChatThread::conversation(QStringLiteral("server")))
            << "the app's return decided again";
        EXPECT_FALSE(state().hasHistoryLoadError(kLecture));
        unfollow();
    }
}

TEST_F(ThreadDecisionTest, TheServersLatestKeepsThePreviewedRowsOnlyWhenItIsThePreviewedConversation)
{
    for (const QString &latest : { QStringLiteral("local"), QStringLiteral("other") }) {
        SCOPED_TRACE(latest.toStdString());
        chat().rebuild();
        svc().localLatest.insert(kLecture, QStringLiteral("local"));
        svc().setRows(QStringLiteral("local"), { question(QStringLiteral("기기의 질문")) });
        svc().serverList = serverNaming(latest);
        // Holds fetchLectureChats() open, so the preview can be seen before the server has
        // answered.
        svc().listGate.emplace();
        auto unfollow = open(kLecture);
        ASSERT_EQ(state().messagesFor(kLecture).size(), 1) << "the preview shows while the server is asked";

        svc().listGate->setValue();
        async::runPostedTurns();
        // What shows right after the switch, before the new conversation's rows arrive.
        EXPECT_EQ(state().threadFor(kLecture), ChatThread::conversation(latest));
        // "local" keeps its 1 previewed row; "other" must show 0, or the rows of "local" would
        // stand under the wrong conversation.
        EXPECT_EQ(state().messagesFor(kLecture).size(), latest == QStringLiteral("local") ? 1 : 0);
        unfollow();
    }
}

TEST_F(ThreadDecisionTest, AUsersChoiceDuringTheDecisionWinsAndDecisionsOfOneLectureAreJoined)
{
    svc().serverList = serverNaming(QStringLiteral("server"));
    // Keeps the first load waiting in its list call, so the second arrives while the decision is
    // still running.
    svc().listGate.emplace();
    auto unfollow = chat().follow(kLecture);
    async::spawn(chat().loadMessages(kLecture), QStringLiteral("[test] "));
    async::spawn(chat().loadMessages(kLecture), QStringLiteral("[test] "));
    settle();
    EXPECT_EQ(svc().calls.count(QStringLiteral("list L1")), 1);

    // Chosen while the list is still held, so the answer naming "server" comes after the user's
    // choice.
    async::spawn(chat().openConversation(kLecture, QStringLiteral("picked")), QStringLiteral("[test] "));
    svc().listGate->setValue();
    settle();
    EXPECT_EQ(state().threadFor(kLecture), ChatThread::conversation(QStringLiteral("picked")));
    // No revive means the late answer was dropped, not applied and then replaced by "picked".
    EXPECT_FALSE(svc().calls.contains(QStringLiteral("revive server")));
    unfollow();
}

TEST_F(ThreadDecisionTest, MovesCarryTheKeptTextAndThePendingStatusAsTheirReasonSays)
{
    auto unfollow = open(kLecture);
    // A new chat by the app takes the text typed while deciding.
    chat().rebuild();
    svc().serverList = LectureChats {};
    chat().keepDraftText(QStringLiteral("deciding:L1"), QStringLiteral("고민 중 쓴 글"));
    async::spawn(chat().loadMessages(kLecture), QStringLiteral("[test] "));
    settle();
    // The decision makes the new chat's id, so it is read from the state; the dereference needs a
    // finished decision, hence settle() before it.
    const QString decided = *state().threadFor(kLecture).conversationId;
    EXPECT_EQ(chat().draftTextFor(decided), QStringLiteral("고민 중 쓴 글"));

    // Opening another conversation by hand leaves the text with the one it was typed for.
    const bool opened = await(chat().openConversation(kLecture, QStringLiteral("other")));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(chat().draftTextFor(QStringLiteral("other")).isEmpty());
    EXPECT_EQ(chat().draftTextFor(decided), QStringLiteral("고민 중 쓴 글"));
    unfollow();
}

TEST_F(ThreadDecisionTest, StartingANewChatTwiceKeepsTheFirst)
{
    auto unfollow = open(kLecture);
    ASSERT_TRUE(chat().startNewChat(kLecture));
    const ChatThread first = state().threadFor(kLecture);
    // Answers true again though the thread stays the same, so the result does not tell whether a
    // new chat was made.
    ASSERT_TRUE(chat().startNewChat(kLecture));
    EXPECT_EQ(state().threadFor(kLecture), first);
    unfollow();
}

} // namespace
} // namespace tavoni::test
