/*
 * Tests the unified chat screen without any QML: its route, its drawer's width and the controller
 * that decides which conversation is shown. The controller is attached to a container whose chat
 * store and unified list are the test's own, and what it does is read from the shared chat state,
 * where a followed conversation has a view and one let go has none. Effects are queued, so settle
 * has to run between an action and its checks.
 */
#include "app/views/chat/unified/unified_chat_screen_controller.h"

#include "app/providers/chat/chat_list_providers.h"
#include "app/providers/chat/unified_chat_scope.h"
#include "app/services/chat/chat_store.h"
#include "app/views/chat/unified_chat_route.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "tests/app/providers/chat/chat_notifier_fixture.h"

#include <gtest/gtest.h>

namespace tavoni::test {
namespace {

// With both ids given the folder is left out of the location altogether. Characters with a meaning
// in a query are percent-encoded, so "a&b=c#d" stays one value.
TEST(UnifiedChatRoute, TheChatWinsOverTheFolderAndValuesAreEscaped)
{
    const struct
    {
        std::optional<QString> chatId;
        std::optional<QString> folderId;
        QString location;
    } cases[] = {
        { std::nullopt, std::nullopt, QStringLiteral("/unified-chat") },
        { QStringLiteral("c1"), QStringLiteral("f1"), QStringLiteral("/unified-chat?chat=c1") },
        { std::nullopt, QStringLiteral("f 1/2"), QStringLiteral("/unified-chat?folder=f%201%2F2") },
        { QStringLiteral("a&b=c#d"), std::nullopt, QStringLiteral("/unified-chat?chat=a%26b%3Dc%23d") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnifiedChatScreen::route(c.chatId, c.folderId), c.location);
}

// 246 is 82 percent of 300; the same share of 600 would be 492, which is above the limit, so 340
// is expected.
TEST(UnifiedChatDrawer, TakesMostOfANarrowBodyAndAtMost340)
{
    EXPECT_DOUBLE_EQ(UnifiedChatScreenController::drawerWidth(300), 246);
    EXPECT_DOUBLE_EQ(UnifiedChatScreenController::drawerWidth(600), 340);
}

/// The unified chat screen's state over the chat state on fake chat services; the server's unified list answers at
/// once and every fetch of it is counted.
class UnifiedChatScreenTest : public ChatNotifierTest
{
protected:
    UnifiedChatScreenTest()
    {
        state::Overrides overrides = chatOverrides();
        overrides.install(
            chatStoreProvider, [this](state::Ref &) { return state::Service<ChatStore>::borrowing(&store); });
        overrides.install(unifiedChatsProvider, [this](state::Ref &) {
            // Counts runs of the provider, so a fetch shows up here whether or not its result is
            // used.
            ++unifiedFetches;
            auto *load = new ConversationsLoad;
            load->start(listed(serverUnified));
            return load;
        });
        own = std::make_unique<state::Container>(std::move(overrides));
        // From here on the chat helpers work on this container instead of the base fixture's,
        // which does not have the overrides above.
        run = own.get();
        svc();
    }
    ~UnifiedChatScreenTest() override
    {
        // The screen goes first, while the container it is attached to still exists, and settle
        // lets the work queued by its closing run. Then run is pointed back at the base fixture's
        // container, so it does not dangle once own is gone.
        screen.reset();
        settle();
        own.reset();
        run = container.get();
    }

    // The list is taken by value, so the coroutine holds its own copy and does not depend on the
    // caller's.
    static QCoro::Task<std::optional<QList<ChatConversation>>> listed(QList<ChatConversation> list) { co_return list; }

    // Makes a screen with its inputs set before attach, so that it starts on the given chat, or on
    // a new one when the id is empty. The screen of an earlier call is destroyed here, and a
    // reference to it must not be used afterwards.
    UnifiedChatScreenController &make(const QString &chatId = {}, ChatPanelSwitch *panel = nullptr)
    {
        screen = std::make_unique<UnifiedChatScreenController>();
        screen->setChatId(chatId);
        screen->setPanel(panel);
        screen->attach(*run);
        settle();
        return *screen;
    }

    std::unique_ptr<state::Container> own;
    std::unique_ptr<UnifiedChatScreenController> screen;
    // The server's list holds u2 alone, so a screen showing u1 has no matching entry in the
    // drawer.
    QList<ChatConversation> serverUnified { ChatConversation {
        .id = QStringLiteral("u2"), .kind = QStringLiteral("unified") } };
    int unifiedFetches = 0;
};

TEST_F(UnifiedChatScreenTest, ThePageReadsTheChatOrTheFolderFromItsQuery)
{
    router::RouterConfig config;
    config.routes = { { QStringLiteral("/unified-chat"), QStringLiteral("unifiedChat"),
        QUrl(QStringLiteral("data:text/plain,")) } };
    config.initialLocation = QStringLiteral("/unified-chat?chat=u9");
    config.homeLocation = config.initialLocation;
    router::Router router(config);
    // The folder has to be known, because the initial scope is worked out against the known
    // folders. Its id contains a space, so it also passes through the escaping of the query.
    folders.known = QSet<QString> { QStringLiteral("f 1") };

    // Goes to the location and puts a new screen on the router's page for it. The route is given
    // before attach, since the query decides which conversation the screen starts with.
    const auto page = [&](const QString &location) -> UnifiedChatScreenController & {
        router.go(location);
        screen = std::make_unique<UnifiedChatScreenController>();
        screen->setProperty("readsRoute", true);
        screen->setRoute(router.top());
        screen->attach(*run);
        settle();
        return *screen;
    };
    EXPECT_EQ(page(UnifiedChatScreen::route(QStringLiteral("u9"))).conversationId(), QStringLiteral("u9"));

    UnifiedChatScreenController &scoped = page(UnifiedChatScreen::route(std::nullopt, QStringLiteral("f 1")));
    EXPECT_TRUE(scoped.fresh());
    EXPECT_EQ(state().unifiedViewFor(scoped.conversationId()).chosenScope,
        initialUnifiedScope(QStringLiteral("f 1"), QString(), folders.known));
    // Without this the check above would also pass if the folder were ignored and both sides were
    // the scope of all lectures.
    EXPECT_NE(state().unifiedViewFor(scoped.conversationId()).chosenScope, ChatScope::all());
}

TEST_F(UnifiedChatScreenTest, PastChatsSwitchFollowingTheNextBeforeLettingTheLastGo)
{
    UnifiedChatScreenController &shown = make(QStringLiteral("u1"));
    EXPECT_EQ(shown.conversationId(), QStringLiteral("u1"));
    EXPECT_FALSE(shown.fresh());
    // Having a view in the state is the sign that the conversation is being followed.
    EXPECT_TRUE(state().unifiedViews.contains(QStringLiteral("u1")));

    shown.openPast(QStringLiteral("u2"));
    settle();
    EXPECT_EQ(shown.conversationId(), QStringLiteral("u2"));
    EXPECT_TRUE(state().unifiedViews.contains(QStringLiteral("u2")));
    EXPECT_FALSE(state().unifiedViews.contains(QStringLiteral("u1"))) << "the conversation left is closed";

    // The one shown is not opened again.
    const int watches = svc().watchesMade.value(QStringLiteral("u2"));
    shown.openPast(QStringLiteral("u2"));
    settle();
    // An unchanged number of watches shows that the conversation was neither closed nor followed a
    // second time.
    EXPECT_EQ(svc().watchesMade.value(QStringLiteral("u2")), watches);

    // Leaving the screen lets its conversation go.
    screen.reset();
    settle();
    EXPECT_FALSE(state().unifiedViews.contains(QStringLiteral("u2")));
}

TEST_F(UnifiedChatScreenTest, NewChatOnAnEmptyNewChatKeepsItAndAGoneChatMovesToANewOneWithItsTextAndScope)
{
    // No id is given, so the screen starts a new conversation with an id of its own.
    UnifiedChatScreenController &fresh = make();
    const QString first = fresh.conversationId();
    EXPECT_TRUE(fresh.fresh());
    fresh.startNew();
    settle();
    EXPECT_EQ(fresh.conversationId(), first);

    // This replaces the screen above, so `fresh` is no longer valid from here on.
    UnifiedChatScreenController &shown = make(QStringLiteral("u1"));
    const ChatScope scope = ChatScope::all();
    chat().unified().setScope(QStringLiteral("u1"), scope);
    // Text and scope are stored under the old conversation's id, so the move has to carry them
    // over to the new one.
    chat().keepDraftText(QStringLiteral("u1"), QStringLiteral("쓰던 질문"));
    // Emitted by hand in place of the service finding out that the conversation no longer exists.
    Q_EMIT svc().conversationGone(QStringLiteral("u1"));
    settle();
    const QString next = shown.conversationId();
    EXPECT_NE(next, QStringLiteral("u1"));
    EXPECT_TRUE(shown.fresh());
    EXPECT_EQ(chat().draftTextFor(next), QStringLiteral("쓰던 질문"));
    EXPECT_EQ(state().unifiedViewFor(next).chosenScope, scope);
}

TEST_F(UnifiedChatScreenTest, EveryOpeningOfTheDrawerFetchesThePastChatsAgain)
{
    ChatPanelSwitch panel;
    UnifiedChatScreenController &shown = make(QStringLiteral("u1"), &panel);
    EXPECT_FALSE(shown.panelShown());
    // With the drawer closed nothing has asked for the list, so merely making the screen costs no
    // fetch.
    EXPECT_EQ(unifiedFetches, 0);

    panel.setOpen(true);
    settle();
    EXPECT_TRUE(shown.panelShown());
    EXPECT_EQ(unifiedFetches, 1);
    EXPECT_EQ(shown.body(), ChatPanelBody::list);
    ASSERT_EQ(shown.model().rowCount(), 1);
    // The entry is u2 while the screen shows u1, so it is not marked as selected.
    EXPECT_FALSE(shown.model().entries().first().selected);

    // The screen closes the drawer through the switch it shares with the test, so the next
    // setOpen(true) is a real change and fetches anew.
    shown.closePanel();
    EXPECT_FALSE(panel.open());
    panel.setOpen(true);
    settle();
    EXPECT_EQ(unifiedFetches, 2);

    // A screen made while the drawer it is given stands open fills it at once.
    UnifiedChatScreenController &again = make(QStringLiteral("u1"), &panel);
    // The switch has stayed open since the second opening, so the new screen gets no change signal
    // and must read its state when it is set up.
    EXPECT_TRUE(again.panelShown());
}

} // namespace
} // namespace tavoni::test
