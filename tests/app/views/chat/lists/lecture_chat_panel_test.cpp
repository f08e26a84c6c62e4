/*
 * Checks the panel that lists one lecture's chats, through its loading, list, empty and failed
 * states, and the call that opens all chats. The fixture replaces the provider of the lecture's
 * conversations with loads that wait on a gate, so a test can act while a load is pending and then
 * answer it. The panel and the chat state live in one container, so a conversation opened through
 * either of them shows in the panel's marks.
 */
#include "app/views/chat/lists/lecture_chat_panel_controller.h"

#include "app/navigation/auth_state_source.h"
#include "app/providers/chat/chat_list_providers.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/views/chat/lists/open_all_chats.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "tests/app/providers/chat/chat_notifier_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni::test {
namespace {

/// The lecture chat panel's state over the chat state on fake chat services, with the lecture's list loads held
/// until the test lets each one answer.
class LectureChatPanelTest : public ChatNotifierTest
{
protected:
    // One pending load. The waiting coroutine reads `list` and `fails` after the gate opens, so
    // both must be set before the gate is.
    struct Answer
    {
        async::Promise<void> gate;
        QList<ChatConversation> list;
        bool fails = false;
    };

    LectureChatPanelTest()
    {
        state::Overrides overrides = chatOverrides();
        // Each build of the provider appends its own Answer, so the size of `answers` counts the
        // loads started and last() is the newest.
        overrides.install(lectureChatsProvider, [this](state::Ref &, const QString &) {
            auto answer = std::make_shared<Answer>();
            answers.append(answer);
            auto *load = new ConversationsLoad;
            load->start(answering(answer));
            return load;
        });
        overrides.install(dashboardPaneProvider, [this](state::Ref &) { return new DashboardPaneNotifier(auth); });
        own = std::make_unique<state::Container>(std::move(overrides));
        // `run` is switched before the panel attaches, so the panel works on the container whose
        // loads the test controls.
        run = own.get();
        unfollow = open(kLecture);
        panel.attach(*run);
        panel.setLectureId(kLecture);
    }
    // The panel is a member and outlives own.reset(), so its lecture is cleared while the
    // container still exists. Afterwards `run` goes back to the base's container, so it does not
    // dangle when the base is torn down.
    ~LectureChatPanelTest() override
    {
        unfollow();
        panel.setLectureId(QString());
        own.reset();
        run = container.get();
    }

    // The pointer is taken by value, so the suspended coroutine keeps its Answer alive for as long
    // as it waits.
    static QCoro::Task<std::optional<QList<ChatConversation>>> answering(std::shared_ptr<Answer> answer)
    {
        co_await answer->gate.future();
        if (answer->fails)
            throw std::runtime_error("no connection");
        co_return answer->list;
    }
    // Answers the newest load; an older one still waiting stays pending.
    void answerLast(QList<ChatConversation> list, bool fails = false)
    {
        answers.last()->list = std::move(list);
        answers.last()->fails = fails;
        answers.last()->gate.setValue();
        settle();
    }
    static ChatConversation conversation(const QString &id)
    {
        return ChatConversation { .id = id, .title = QStringLiteral("채팅 ") + id };
    }
    // Collects all marked rows in list order, so a second marked row would fail the comparison
    // too.
    QStringList selectedIds() const
    {
        QStringList ids;
        for (const ChatListEntry &entry : panel.model().entries()) {
            if (entry.selected)
                ids.append(entry.conversation.id);
        }
        return ids;
    }

    AuthStateRelay auth;
    std::unique_ptr<state::Container> own;
    QList<std::shared_ptr<Answer>> answers;
    std::function<void()> unfollow;
    LectureChatPanelController panel;
};

TEST_F(LectureChatPanelTest, TheListMarksTheShownChatAndAReloadKeepsThePreviousList)
{
    EXPECT_EQ(panel.body(), ChatPanelBody::loading);
    // c2 is opened before the list arrives, so its mark has to come from the lecture's thread and
    // not from a click on a row.
    async::spawn(chat().openConversation(kLecture, QStringLiteral("c2")), QStringLiteral("[test] "));
    settle();
    answerLast({ conversation(QStringLiteral("c1")), conversation(QStringLiteral("c2")) });
    EXPECT_EQ(panel.body(), ChatPanelBody::list);
    EXPECT_EQ(panel.model().rowCount(), 2);
    EXPECT_EQ(selectedIds(), QStringList({ QStringLiteral("c2") }));

    // Opening the panel again fetches anew; the rows stay until the new list comes.
    panel.retry();
    settle();
    // A size of 2 shows that retry() started a second load. Its gate is still closed, so the next
    // checks see the reload pending.
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(panel.body(), ChatPanelBody::list);
    EXPECT_EQ(panel.model().rowCount(), 2);
    panel.open(QStringLiteral("c1"));
    settle();
    EXPECT_EQ(selectedIds(), QStringList({ QStringLiteral("c1") })) << "the mark follows the lecture while loading";
    // c3 replaces c2 and the count stays 2, so the first id is what tells that the rows were
    // exchanged.
    answerLast({ conversation(QStringLiteral("c3")), conversation(QStringLiteral("c1")) });
    EXPECT_EQ(panel.model().rowCount(), 2);
    EXPECT_EQ(panel.model().entries().first().conversation.id, QStringLiteral("c3"));

    // A new chat without rows: "새 채팅" is the current one and no row is marked; asking again keeps that chat.
    panel.startNewChat();
    settle();
    EXPECT_TRUE(panel.newChatCurrent());
    EXPECT_TRUE(selectedIds().isEmpty());
    const std::optional<QString> fresh = state().threadFor(kLecture).conversationId;
    panel.startNewChat();
    settle();
    EXPECT_EQ(state().threadFor(kLecture).conversationId, fresh);
}

TEST_F(LectureChatPanelTest, AFailedOrEmptyListSaysSoInTheLecturesWording)
{
    answerLast({}, true);
    EXPECT_EQ(panel.body(), ChatPanelBody::failed);
    panel.retry();
    settle();
    EXPECT_EQ(panel.body(), ChatPanelBody::loading) << "nothing was shown to keep";
    answerLast({});
    EXPECT_EQ(panel.body(), ChatPanelBody::empty);
    EXPECT_EQ(panel.title(), QStringLiteral("이 강의의 채팅"));
    EXPECT_EQ(panel.emptyText(), QStringLiteral("아직 이 강의에서 나눈 채팅이 없어요."));
    // The wording follows the flag at once; no further load is answered in between.
    panel.setIsBook(true);
    EXPECT_EQ(panel.title(), QStringLiteral("이 PDF의 채팅"));
    EXPECT_EQ(panel.emptyText(), QStringLiteral("아직 이 PDF에서 나눈 채팅이 없어요."));
}

TEST_F(LectureChatPanelTest, AllChatsOpenInTheDashboardPaneFrom600WideElseOverThePage)
{
    router::RouterConfig config;
    const QUrl page(QStringLiteral("data:text/plain,"));
    // No window shows these routes, so one empty data URL serves for all three.
    config.routes = { { QStringLiteral("/dashboard"), QStringLiteral("dashboard"), page },
        { QStringLiteral("/detail/:lectureId"), QStringLiteral("detail"), page },
        { QStringLiteral("/chats"), QStringLiteral("chats"), page } };
    config.initialLocation = QStringLiteral("/dashboard");
    config.homeLocation = QStringLiteral("/dashboard");
    router::Router router(config);
    router.pushPage(QStringLiteral("/detail/L1"));

    // 599 is the last width below the limit: "/chats" lands on top of the lecture and can be
    // popped.
    openAllChats(*run, router, 599);
    EXPECT_EQ(router.locationText(), QStringLiteral("/chats"));
    EXPECT_TRUE(router.canPop());

    // This call starts from the stack the first one left, with the lecture and "/chats" over the
    // dashboard, so both must go before canPop() is false.
    openAllChats(*run, router, 600);
    EXPECT_EQ(router.locationText(), QStringLiteral("/dashboard"));
    EXPECT_FALSE(router.canPop());
    EXPECT_EQ(run->read(dashboardPaneProvider)->state().pane, DashboardPane::allChats);
}

} // namespace
} // namespace tavoni::test
