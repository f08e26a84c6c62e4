/*
 * Checks how a lecture page gets its own chat back after other pages have covered it. The keeper
 * remembers the shown conversation when a page is pushed over its route and opens it again when
 * the route is back on top, unless that chat was reported gone. Tests move the router and the
 * lecture's thread separately, then settle before they read the result.
 */
#include "app/views/chat/pane/chat_thread_keeper_state.h"

#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "tests/app/providers/chat/chat_notifier_fixture.h"

#include <gtest/gtest.h>

namespace tavoni::test {
namespace {

router::RouterConfig keeperRoutes()
{
    router::RouterConfig config;
    const QUrl page(QStringLiteral("data:text/plain,"));
    config.routes = { { QStringLiteral("/detail/:lectureId"), QStringLiteral("detail"), page },
        { QStringLiteral("/chats"), QStringLiteral("chats"), page } };
    // The start page is the lecture itself, so router.top() is the lecture's route as soon as the
    // router exists.
    config.initialLocation = QStringLiteral("/detail/L1");
    config.homeLocation = QStringLiteral("/detail/L1");
    return config;
}

/// The keeper of a lecture's first page on a real router, over the chat state on fake chat services. The lecture
/// shows "c1" when the test starts.
class ChatThreadKeeperTest : public ChatNotifierTest
{
protected:
    ChatThreadKeeperTest()
    {
        unfollow = open(kLecture);
        showInLecture(QStringLiteral("c1"));
        keeper.attach(*run);
        keeper.setLectureId(kLecture);
        // The keeper is tied to this first route. Pages pushed later have routes of their own,
        // even one for the same lecture.
        keeper.setRoute(router.top());
    }
    ~ChatThreadKeeperTest() override { unfollow(); }

    void showInLecture(const QString &conversationId)
    {
        async::spawn(chat().openConversation(kLecture, conversationId), QStringLiteral("[test] "));
        settle();
    }
    std::optional<QString> shown() { return state().threadFor(kLecture).conversationId; }

    std::function<void()> unfollow;
    // Declared before the keeper, so the keeper is destroyed first, while the route it was given
    // still exists.
    router::Router router { keeperRoutes() };
    ChatThreadKeeperState keeper;
};

TEST_F(ChatThreadKeeperTest, BackOnTopThePageShowsItsOwnChatAgainUnlessItWasFoundGone)
{
    const struct
    {
        const char *name;
        bool goneMeanwhile;
        QString expected;
    } cases[] = {
        { "all chats, then another chat of the lecture in a second page, back twice", false, QStringLiteral("c1") },
        { "the remembered chat was found gone meanwhile", true, QStringLiteral("c2") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture and the second ends on c2, so each puts c1 back first.
        showInLecture(QStringLiteral("c1"));
        router.pushPage(QStringLiteral("/chats"));
        router.pushPage(QStringLiteral("/detail/L1?chat=c2"));
        // The router does not open the chat named in the query, so the test opens it by hand.
        showInLecture(QStringLiteral("c2"));
        if (c.goneMeanwhile) {
            Q_EMIT svc().conversationGone(QStringLiteral("c1"));
            showInLecture(QStringLiteral("c2"));
        }
        router.pop();
        settle();
        EXPECT_EQ(shown(), QStringLiteral("c2")) << "the page below is not the lecture's";
        router.pop();
        settle();
        EXPECT_EQ(shown(), c.expected);
        // The remembered id is used up in both cases, whether it was restored or dropped.
        EXPECT_EQ(keeper.remembered(), std::nullopt);
    }
}

TEST_F(ChatThreadKeeperTest, ADialogOverThePageNeitherRemembersNorRestores)
{
    const int dialog = router.beginDialog();
    // The page counts as covered under a dialog too, so the keeper has to tell this from a pushed
    // page.
    EXPECT_TRUE(router.top()->isCovered());
    showInLecture(QStringLiteral("c2"));
    router.endDialog(dialog);
    settle();
    EXPECT_EQ(keeper.remembered(), std::nullopt);
    EXPECT_EQ(shown(), QStringLiteral("c2"));
}

TEST_F(ChatThreadKeeperTest, APageCoveredWhileItsThreadWasDecidedRestoresNothing)
{
    chat().rebuild();
    // Holding back the server's list keeps the thread undecided, so there is no settled
    // conversation to remember when the page gets covered.
    svc().listGate.emplace();
    async::spawn(chat().loadMessages(kLecture), QStringLiteral("[test] "));
    settle();
    ASSERT_TRUE(state().threadFor(kLecture).isDeciding());
    router.pushPage(QStringLiteral("/chats"));
    svc().listGate->setValue();
    settle();
    // Taken after the decision and before the pop, so the check holds whichever conversation was
    // decided on.
    const std::optional<QString> decided = shown();
    router.pop();
    settle();
    EXPECT_EQ(shown(), decided);
}

} // namespace
} // namespace tavoni::test
