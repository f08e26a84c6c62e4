#include "app/providers/chat/chat_list_providers.h"
#include "app/services/chat/chat_repository.h"
#include "app/services/chat/local_unified_chats.h"
#include "app/views/chat/lists/all_chats_controller.h"
#include "app/views/chat/unified/unified_chat_screen_controller.h"
#include "tests/app/views/chat/pane/study_chat_screen_fixture.h"

#include <QUuid>

namespace tavoni::test {
namespace {

using fakebackend::FakeChatConversation;
using fakebackend::FakeChatRow;

/// The chat lists and the unified chat on screen against the fake backend's chat routes, in the run the lecture
/// screen's tests use, with the chat lists read through the bed's client.
class ChatScreensUiTest : public StudyChatScreenTest
{
protected:
    ChatScreensUiTest()
    {
        FakeChatConversation cell;
        cell.title = "세포 분열 정리";
        cell.lectureIds = { kLecture.toStdString() };
        cell.updatedAt = "2026-12-16T09:00:00Z";
        FakeChatRow answer;
        answer.role = "assistant";
        cell.rows = { FakeChatRow {}, answer };
        bed.chats.addConversation(bed.user, cell);
        FakeChatConversation gone;
        gone.title = "";
        gone.lectureIds = { "lecture-removed" };
        gone.lectureTitles = { "지난 학기 강의" };
        gone.updatedAt = "2026-12-15T09:00:00Z";
        bed.chats.addConversation(bed.user, gone);
        FakeChatConversation unified;
        unified.id = "unified-1";
        unified.title = "모든 강의에 묻기";
        unified.kind = "unified";
        unified.scopeJson = R"({"kind":"all"})";
        unified.pinned = true;
        unified.updatedAt = "2026-12-17T09:00:00Z";
        bed.chats.addConversation(bed.user, unified);
    }

    /// The lists read through the bed's client and store; made once for the run (the run here has no sign-in to
    /// follow).
    state::Overrides listOverrides()
    {
        state::Overrides made = overrides();
        made.install(chatRepositoryProvider,
            [this](state::Ref &) { return state::Service<ChatRepository>::borrowing(&repository); });
        made.install(localUnifiedChatsProvider,
            [this](state::Ref &) { return state::Service<LocalUnifiedChats>::borrowing(&local); });
        made.install(allChatsProvider, [this](state::Ref &) {
            return new AllChatsNotifier({ repository, local, ledger, {} });
        });
        made.install(unifiedChatsProvider, [this](state::Ref &) {
            auto *load = new ConversationsLoad;
            load->start(unifiedList(&repository));
            return load;
        });
        return made;
    }
    static QCoro::Task<std::optional<QList<ChatConversation>>> unifiedList(ChatRepository *repository)
    {
        QCoro::Task<QList<ChatConversation>> fetching = repository->fetchUnifiedConversations();
        QList<ChatConversation> listed = co_await std::move(fetching);
        co_return listed;
    }
    void showAt(const QByteArray &qml, QSize size)
    {
        ui = std::make_unique<ScreenWindow>(listOverrides());
        ui->engine.rootContext()->setContextProperty(QStringLiteral("testRoute"), router.top());
        ASSERT_TRUE(ui->load(qml, size));
        hand.show(cards);
    }
    ChatBubble lastAnswer() const
    {
        for (const ChatBubble &row : controller->rows()) {
            if (row.kind != ChatBubbleKind::nextQuestions && row.kind != ChatBubbleKind::question)
                return row;
        }
        return {};
    }

    ChatRepository repository { *bed.api, ledger };
    LocalUnifiedChats local { *bed.store };
};

TEST_F(ChatScreensUiTest, AllChatsListEveryConversationInAColumnAndOpenByKind)
{
    router.pushPage(QStringLiteral("/dashboard"));
    showAt(R"(AllChatsScreen { objectName: "screen"; anchors.fill: parent; route: testRoute })", QSize(1220, 800));
    auto *state = qobject_cast<AllChatsController *>(ui->findObject("allChatsState"));
    ASSERT_TRUE(state);
    ASSERT_TRUE(spinUntil([&] { return ui->findAllVisible("allChatsRow").size() == 3; }));
    const QList<QQuickItem *> rows = ui->findAllVisible("allChatsRow");
    EXPECT_DOUBLE_EQ(rows.first()->width(), 820);
    EXPECT_DOUBLE_EQ(rows.first()->mapToScene(QPointF(0, 0)).x(), 200);
    EXPECT_EQ(rows[0]->property("scopeLabel").toString(), QStringLiteral("전체 강의"));
    EXPECT_EQ(rows[1]->property("lectureTitle").toString(), QStringLiteral("세포 분열의 원리"));
    EXPECT_EQ(rows[2]->property("title").toString(), QStringLiteral("제목 없는 채팅"));
    EXPECT_EQ(rows[2]->property("lectureTitle").toString(), QStringLiteral("지난 학기 강의"));
    ui->saveScreenshot("all_chats_pane_width");

    // A lecture chat opens its lecture with that chat; a unified one, the unified chat page.
    const QString cellChat = state->model().entries()[1].conversation.id;
    state->open(cellChat);
    EXPECT_EQ(router.locationText(), QStringLiteral("/detail/") + kLecture + QStringLiteral("?chat=") + cellChat);
}

TEST_F(ChatScreensUiTest, AllChatsAtPhoneWidthFillTheWidth)
{
    router.pushPage(QStringLiteral("/dashboard"));
    showAt(R"(AllChatsScreen { objectName: "screen"; anchors.fill: parent; route: testRoute })", QSize(480, 800));
    ASSERT_TRUE(spinUntil([&] { return ui->findAllVisible("allChatsRow").size() == 3; }));
    EXPECT_DOUBLE_EQ(ui->findAllVisible("allChatsRow").first()->width(), 480);
    ui->saveScreenshot("all_chats_480");
}

TEST_F(ChatScreensUiTest, AUnifiedChatStartsAtTheTopAndItsDrawerListsThePastOnes)
{
    router.pushPage(QStringLiteral("/dashboard"));
    showAt(R"(UnifiedChatScreen { objectName: "screen"; anchors.fill: parent; route: testRoute })", QSize(1280, 800));
    auto *state = qobject_cast<UnifiedChatScreenController *>(ui->findObject("unifiedChatState"));
    ASSERT_TRUE(state);
    findPane();
    ASSERT_TRUE(spinUntil([&] { return controller->sendEnabled(); }));
    ask(QStringLiteral("강의들에 공통으로 나오는 개념이 있어?"));
    ASSERT_TRUE(spinUntil([&] { return !lastAnswer().growing && lastAnswer().showsFooter; }));
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    QQuickItem *question = shown("questionText", QStringLiteral("강의들에 공통으로 나오는 개념이 있어?"), "plainText");
    ASSERT_TRUE(question);
    const QQuickItem *list = ui->find("chatMessages");
    const qreal fromTop = question->mapToScene(QPointF(0, 0)).y() - list->mapToScene(QPointF(0, 0)).y();
    EXPECT_GE(fromTop, 0);
    EXPECT_LT(fromTop, 80) << "a short conversation starts at the top";
    ui->saveScreenshot("unified_chat_answer");

    ui->click(ui->find("unifiedChatPanelButton"));
    ASSERT_TRUE(spinUntil([&] { return state->body() == ChatPanelBody::list; }));
    ASSERT_TRUE(spinUntil([&] { return ui->findAllVisible("chatRowTitle").size() >= 1; }));
    EXPECT_DOUBLE_EQ(ui->find("pastUnifiedChatsDrawer")->property("panelWidth").toDouble(), 340);
    spinUntil([] { return false; }, std::chrono::milliseconds(400));
    ui->saveScreenshot("unified_chat_drawer");
}

} // namespace
} // namespace tavoni::test
