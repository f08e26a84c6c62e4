/*
 * Drives the list of all chats and the unified chat screen in a real window against the fake
 * backend. Conversations are put into the backend, a page is pushed on the router, and showAt()
 * loads the QML with that page as its route; after that the tests click, scroll or set properties
 * and spin the event loop until the screen catches up. What the screens asked for is read from the
 * backend's recorded requests. Conversations a test needs in the first load have to be added
 * before showAt().
 */
#include "app/providers/chat/chat_list_providers.h"
#include "app/services/chat/chat_repository.h"
#include "app/services/chat/local_unified_chats.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/chat/lists/all_chats_controller.h"
#include "app/views/chat/unified/unified_chat_screen_controller.h"
#include "tests/app/views/chat/pane/study_chat_screen_fixture.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>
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
    // Three conversations that differ in what the list has to work out: a lecture chat, an
    // untitled chat whose lecture is gone, and a pinned unified chat. The unified one is also the
    // newest, so the expected order is unified, cell, gone.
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
        // No such lecture is added here, so the row has to fall back on the lecture title stored
        // with the conversation.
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
        // Adds to the overrides of the base fixture. The repository and the local store are
        // members of this fixture and are only borrowed by the container, which must not delete
        // them.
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
            // Loading starts as soon as the provider is made, so the first reader gets a load
            // already under way.
            load->start(unifiedList(&repository));
            return load;
        });
        return made;
    }
    // A static function with the repository as a parameter, so the coroutine keeps its own copy of
    // the pointer in its frame. The await yields a plain list; the return wraps it in the optional
    // that the load takes.
    static QCoro::Task<std::optional<QList<ChatConversation>>> unifiedList(ChatRepository *repository)
    {
        QCoro::Task<QList<ChatConversation>> fetching = repository->fetchUnifiedConversations();
        QList<ChatConversation> listed = co_await std::move(fetching);
        co_return listed;
    }
    // Call router.pushPage() first: testRoute is set to the router's top page at this moment. The
    // property must be set before load(), because the QML given by the tests refers to it by name.
    // A failed load ends only this function, not the calling test.
    void showAt(const QByteArray &qml, QSize size)
    {
        ui = std::make_unique<ScreenWindow>(listOverrides());
        ui->engine.rootContext()->setContextProperty(QStringLiteral("testRoute"), router.top());
        ASSERT_TRUE(ui->load(qml, size));
        hand.show(cards);
    }
    // Takes the first row that is neither a question nor a set of next questions, which is the
    // latest answer only as long as rows() lists the newest first. With no such row it returns a
    // default bubble.
    ChatBubble lastAnswer() const
    {
        for (const ChatBubble &row : controller->rows()) {
            if (row.kind != ChatBubbleKind::nextQuestions && row.kind != ChatBubbleKind::question)
                return row;
        }
        return {};
    }

    /// How often the list of all chats was asked for: its first page (a load or a refresh), or a later one (asked
    /// for what comes before a conversation).
    std::size_t listRequests(bool later) const
    {
        // A request counts when having "before=" in its query agrees with `later`. The total
        // covers everything since the backend started, so tests take a baseline and compare
        // against it.
        std::size_t asked = 0;
        for (const fakebackend::RecordedRequest &request : bed.backend.requests()) {
            const bool listed = request.method == "GET" && request.path == "/api/v1/chat/conversations";
            asked += listed && (request.query.find("before=") != std::string::npos) == later ? 1 : 0;
        }
        return asked;
    }
    /// The list scrolled so that `remaining` px of it lie below the view.
    static void scrollTo(QQuickItem *list, double remaining)
    {
        // `end` is the contentY at which the view touches the bottom. With originY 0, a content
        // height of 8000, no margin and a view 800 high it is 7200, so 450 remaining gives 6750.
        // originY is included because a ListView can move its origin away from 0.
        const double end = list->property("originY").toDouble() + list->property("contentHeight").toDouble()
            + list->property("bottomMargin").toDouble() - list->height();
        list->setProperty("contentY", end - remaining);
    }
    /// A finger pulls the middle of `item` down by `distance` px in small steps and lets go.
    void pullDown(const QQuickItem *item, int distance)
    {
        const QPoint from = ui->centreOf(item);
        QTest::mousePress(&ui->window, Qt::LeftButton, Qt::NoModifier, from);
        for (int moved = 10; moved <= distance; moved += 10) {
            // The condition is never true, so this simply runs the event loop for 16 ms between
            // moves. A pull of 30 is thus three moves, at 10, 20 and 30 px, handled one by one as
            // a drag.
            spinUntil([] { return false; }, std::chrono::milliseconds(16));
            QTest::mouseMove(&ui->window, from + QPoint(0, moved));
        }
        QTest::mouseRelease(&ui->window, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, distance));
    }
    // Adds a unified chat with one question and a finished answer, dated an hour after the
    // fixture's own. The question also serves as the title.
    void addUnified(const char *id, const char *question)
    {
        FakeChatConversation unified;
        unified.id = id;
        unified.title = question;
        unified.kind = "unified";
        unified.scopeJson = R"({"kind":"all"})";
        unified.updatedAt = "2026-12-17T10:00:00Z";
        FakeChatRow asked;
        asked.content = question;
        FakeChatRow answer;
        answer.role = "assistant";
        answer.content = "두 강의 모두 기본 정의부터 차근차근 다뤄요.";
        unified.rows = { asked, answer };
        bed.chats.addConversation(bed.user, unified);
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
    // The rows stay in a centred column of 820 px: in a window of 1220 that leaves (1220 - 820) /
    // 2 = 200 on the left.
    EXPECT_DOUBLE_EQ(rows.first()->width(), 820);
    EXPECT_DOUBLE_EQ(rows.first()->mapToScene(QPointF(0, 0)).x(), 200);
    EXPECT_EQ(rows[0]->property("scopeLabel").toString(), QStringLiteral("전체 강의"));
    // This conversation was added with a lecture id but no lecture title, so the title shown is
    // found through the id.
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
    // The window is narrower than the 820 px column, so a row takes all 480 px.
    EXPECT_DOUBLE_EQ(ui->findAllVisible("allChatsRow").first()->width(), 480);
    ui->saveScreenshot("all_chats_480");
}

TEST_F(ChatScreensUiTest, AUnifiedChatStartsAtTheTopAndItsDrawerListsThePastOnes)
{
    router.pushPage(QStringLiteral("/dashboard"));
    showAt(R"(UnifiedChatScreen { objectName: "screen"; anchors.fill: parent; route: testRoute })", QSize(1280, 800));
    auto *state = qobject_cast<UnifiedChatScreenController *>(ui->findObject("unifiedChatState"));
    ASSERT_TRUE(state);
    // The pane exists only once the screen is loaded, so this comes after showAt() and before the
    // controller is used.
    findPane();
    ASSERT_TRUE(spinUntil([&] { return controller->sendEnabled(); }));
    EXPECT_FALSE(ui->find("chatWelcomeEmpty")->property("icon").toString().isEmpty())
        << "the welcome disc has its icon";
    ask(QStringLiteral("강의들에 공통으로 나오는 개념이 있어?"));
    // An answer is complete when it has stopped growing and shows its footer; measuring earlier
    // would catch a layout that still changes.
    ASSERT_TRUE(spinUntil([&] { return !lastAnswer().growing && lastAnswer().showsFooter; }));
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    QQuickItem *question = shown("questionText", QStringLiteral("강의들에 공통으로 나오는 개념이 있어?"), "plainText");
    ASSERT_TRUE(question);
    const QQuickItem *list = ui->find("chatMessages");
    // Both positions are taken in scene coordinates, so the difference is the distance from the
    // top of the list itself, whatever stands above it. The limit of 80 leaves room for margins,
    // while a short conversation set at the bottom of this 800 px window would be far below it.
    const qreal fromTop = question->mapToScene(QPointF(0, 0)).y() - list->mapToScene(QPointF(0, 0)).y();
    EXPECT_GE(fromTop, 0);
    EXPECT_LT(fromTop, 80) << "a short conversation starts at the top";
    ui->saveScreenshot("unified_chat_answer");

    ui->click(ui->find("unifiedChatPanelButton"));
    ASSERT_TRUE(spinUntil([&] { return state->body() == ChatPanelBody::list; }));
    ASSERT_TRUE(spinUntil([&] { return ui->findAllVisible("chatRowTitle").size() >= 1; }));
    EXPECT_DOUBLE_EQ(ui->find("pastUnifiedChatsDrawer")->property("panelWidth").toDouble(), 340);
    // The checks are done; this wait only lets the drawer come to rest for the screenshot.
    spinUntil([] { return false; }, std::chrono::milliseconds(400));
    ui->saveScreenshot("unified_chat_drawer");
}

TEST_F(ChatScreensUiTest, AllChatsAskForTheNextPageWithin400PxOfTheEndAndRefreshOnAPull)
{
    bed.chats.setListPageSize(10);
    // With the fixture's three this makes 123 conversations. The first load stops at a hundred, so
    // there is still something to ask for when the list nears its end.
    for (int n = 0; n < 120; ++n) {
        FakeChatConversation more;
        more.title = "강의 채팅 " + std::to_string(n);
        more.lectureIds = { kLecture.toStdString() };
        // Each chat is a minute older than the one before, starting on 14 December, so all 120
        // sort below the fixture's three, which are dated 15 to 17 December.
        more.updatedAt = QDateTime(QDate(2026, 12, 14), QTime(0, 0), QTimeZone::utc())
                             .addSecs(-60 * n)
                             .toString(Qt::ISODate)
                             .toStdString();
        bed.chats.addConversation(bed.user, more);
    }
    router.pushPage(QStringLiteral("/chats"));
    showAt(R"(AllChatsScreen { objectName: "screen"; anchors.fill: parent; route: testRoute })", QSize(480, 800));
    QQuickItem *list = ui->find("allChatsList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(spinUntil([&] { return ui->findAllVisible("allChatsRow").size() >= 8; }));
    // The first load (a hundred conversations, ten to a server page) leaves far more than 400 px below the view.
    ASSERT_TRUE(spinUntil([&] { return list->property("count").toInt() >= 100; }));
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    // The first load fetches several server pages itself, so it has already made requests with
    // "before=". Only requests beyond this number come from scrolling.
    const std::size_t pages = listRequests(true);

    // Near the end first, so the rows there are made and the distances below are measured, not estimated.
    scrollTo(list, 1200);
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    scrollTo(list, 450);
    // That nothing is asked for can be seen only by letting time pass, so this wait runs its full
    // length before the count is compared.
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(listRequests(true), pages) << "450 px from the end asks for nothing";
    scrollTo(list, 350);
    EXPECT_TRUE(spinUntil([&] { return listRequests(true) == pages + 1; })) << "350 px from the end asks for more";

    // Back at the top, a pull past the threshold refreshes from the server.
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    // The top is originY and not 0, since the list may have moved its origin while rows were made
    // and measured.
    list->setProperty("contentY", list->property("originY"));
    // A refresh asks for the first page again, without "before=", so it is counted apart from the
    // paging above.
    const std::size_t firstPages = listRequests(false);
    pullDown(list, 30);
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(listRequests(false), firstPages) << "a short pull does nothing";
    pullDown(list, 300);
    EXPECT_TRUE(spinUntil([&] { return listRequests(false) == firstPages + 1; }));
}

TEST_F(ChatScreensUiTest, ALectureChatWithoutItsLectureSaysSoAndStays)
{
    FakeChatConversation orphan;
    orphan.title = "강의 없는 채팅";
    // No lecture id is set, so the chat has no lecture to open.
    orphan.updatedAt = "2026-12-17T08:00:00Z";
    bed.chats.addConversation(bed.user, orphan);
    router.pushPage(QStringLiteral("/chats"));
    showAt(R"(AllChatsScreen { objectName: "screen"; anchors.fill: parent; route: testRoute })", QSize(480, 800));
    ASSERT_TRUE(spinUntil([&] { return shown("allChatsRow", QStringLiteral("강의 없는 채팅"), "title"); }));

    // The row is looked up again for the click, because rows may have been rebuilt since the wait
    // found it.
    ui->click(shown("allChatsRow", QStringLiteral("강의 없는 채팅"), "title"));
    SnackBarHost *bars = ui->container.read(snackBarHostProvider);
    ASSERT_TRUE(spinUntil([&] { return bars->visible(); }));
    EXPECT_EQ(bars->message(), QStringLiteral("강의가 휴지통에 있거나 삭제돼 열 수 없어요."));
    // The route is unchanged: the refused chat shows its message and pushes no page.
    EXPECT_EQ(router.locationText(), QStringLiteral("/chats"));
}

TEST_F(ChatScreensUiTest, AUnifiedChatOpenedInTheDashboardPaneShowsItsConversationUnderThePaneHeader)
{
    // Added before the screen is shown, because the screen opens this chat by its id while
    // loading.
    addUnified("unified-2", "강의들에 공통으로 나오는 개념이 있어?");
    router.pushPage(QStringLiteral("/dashboard"));
    showAt(R"(UnifiedChatScreen {
            objectName: "screen"; anchors.fill: parent; route: testRoute; embedded: true; chatId: "unified-2" })",
        QSize(1000, 700));
    findPane();
    // Filled in by the wait below, so the item that ended the wait is the one measured afterwards.
    QQuickItem *question = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        question = shown("questionText", QStringLiteral("강의들에 공통으로 나오는 개념이 있어?"), "plainText");
        return question != nullptr;
    }));
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    // When embedded, the screen hides its own back button, and the conversation may then start
    // within 80 px of the window's top.
    EXPECT_FALSE(ui->find("unifiedChatBack")->isVisible()) << "the pane's own header stands above it";
    EXPECT_LT(question->mapToScene(QPointF(0, 0)).y(), 80) << "the conversation starts at the top of the pane";
    EXPECT_EQ(controller->unifiedId(), QStringLiteral("unified-2"));
    ui->saveScreenshot("unified_chat_in_pane");
}

TEST_F(ChatScreensUiTest, TheDashboardsUnifiedDrawerOpensFromItsSharedSwitchAndClosesIt)
{
    router.pushPage(QStringLiteral("/dashboard"));
    // The switch lives outside the screen and is handed in as `panel`, so whoever holds it can
    // open the drawer and sees it close.
    showAt(R"(Item {
            anchors.fill: parent
            ChatPanelSwitch { id: shared; objectName: "sharedPanel" }
            UnifiedChatScreen {
                objectName: "screen"; anchors.fill: parent; route: testRoute; embedded: true; panel: shared }
        })",
        QSize(1000, 700));
    auto *state = qobject_cast<UnifiedChatScreenController *>(ui->findObject("unifiedChatState"));
    ASSERT_TRUE(state);
    QObject *shared = ui->findObject("sharedPanel");
    ASSERT_TRUE(shared);
    QQuickItem *drawer = ui->find("pastUnifiedChatsDrawer");
    EXPECT_FALSE(drawer->property("open").toBool());

    shared->setProperty("open", true);
    // Checked without spinning the event loop: the drawer follows the switch at once. Only the
    // list inside it takes time to load.
    EXPECT_TRUE(drawer->property("open").toBool());
    ASSERT_TRUE(spinUntil([&] { return state->body() == ChatPanelBody::list; }));
    // This is the title of the fixture's pinned unified chat, so the drawer has read the past
    // chats from the backend.
    ASSERT_TRUE(spinUntil([&] { return shown("chatRowTitle", QStringLiteral("모든 강의에 묻기"), "plainText"); }));
    EXPECT_DOUBLE_EQ(ui->find("pastUnifiedChatsDrawer")->property("panelWidth").toDouble(), 340);
    spinUntil([] { return false; }, std::chrono::milliseconds(400));
    ui->saveScreenshot("unified_drawer_in_pane");

    ui->click(ui->find("closePastChats"));
    // The other direction: closing from inside the drawer must also reset the shared switch, or
    // its holder would still take the drawer as open.
    EXPECT_TRUE(spinUntil([&] { return !shared->property("open").toBool(); }));
    EXPECT_FALSE(drawer->property("open").toBool());
}

} // namespace
} // namespace tavoni::test
