/*
 * Runs chat screens in a window, sends them key presses and reads the outcome back from QML items
 * and controllers. A lecture is loaded as a page on a router stack, so a test can see whether the
 * page was left; a unified chat is loaded without that stack. Focus moves are queued, so tests
 * settle before they check the focus or press a key that depends on it.
 */
#include "tests/app/views/chat/pane/study_chat_screen_fixture.h"

#include "tests/app/widgets/page_stack.h"

#include <QQmlContext>
#include <QTest>
#include <QUuid>

#include <functional>

namespace tavoni::test {
namespace {

// The chat from the keyboard: where the focus goes when a chat opens, what each Escape closes on the lecture
// screen, and a unified chat asked from the keyboard alone.
class ChatKeyboardUiTest : public StudyChatScreenTest
{
protected:
    // Left to themselves, `stack` would go before `ui`, because a derived class's members are
    // destroyed ahead of its base's. The explicit resets turn that order round.
    ~ChatKeyboardUiTest() override
    {
        // The stack's router outlives the window that shows it.
        if (unfollow)
            std::exchange(unfollow, nullptr)();
        folderList.reset();
        audio.reset();
        ui.reset();
        stack.reset();
    }

    /// The lecture's screen as a page of the app's stack, pushed over "/home", at 1280×800.
    void openLectureInStack()
    {
        stack = std::make_unique<PageStack>(QStringLiteral("/detail/:lectureId"), QStringLiteral("/detail/") + kLecture,
            "LectureDetailScreen { objectName: \"screen\"; anchors.fill: parent; route: parent.route }");
        ui = std::make_unique<ScreenWindow>(overrides());
        audio = ui->container.listen(audioProvider);
        // The QML text below names testRouter, so the property has to be in the context before
        // load() creates the items.
        ui->engine.rootContext()->setContextProperty(QStringLiteral("testRouter"), &stack->router);
        ASSERT_TRUE(ui->load(
            "RouterStack { objectName: \"stack\"; anchors.fill: parent; router: testRouter }", QSize(1280, 800)));
        hand.show(cards);
        folderList = ui->container.listen(folderListProvider);
        ASSERT_TRUE(spinUntil([&] { return folderList->hasValue(); }));
        // The controller can be found once the page exists and becomes ready later, so the wait
        // repeats the lookup as well as the check.
        ASSERT_TRUE(spinUntil([&] {
            detail = qobject_cast<LectureDetailController *>(ui->find("lectureDetail"));
            return detail && detail->content() == DetailContent::ready;
        }));
        findPane();
        settle();
    }

    /// Lets queued focus moves and fades end.
    void settle()
    {
        // The condition never holds, so this runs the event loop for the full 100 ms.
        spinUntil([] { return false; }, std::chrono::milliseconds(100));
        drainEvents();
    }

    // Reads the field's own `focused` property. A window without the field counts as not focused,
    // so a check for true also proves that the field is there.
    bool fieldFocused() const
    {
        QQuickItem *field = ui->find("chatInput");
        return field && field->property("focused").toBool();
    }
    QQuickItem *focused() const { return ui->window.activeFocusItem(); }

    /// Presses Tab until `accept` holds for the focused item, at most `limit` times.
    bool tabTo(const std::function<bool(QQuickItem *)> &accept, int limit = 40)
    {
        // Tab is pressed before the first check, so an item that already has the focus counts only
        // if the focus comes round to it again.
        for (int i = 0; i < limit; ++i) {
            ui->press(Qt::Key_Tab);
            if (focused() && accept(focused()))
                return true;
        }
        return false;
    }

    std::unique_ptr<PageStack> stack;
    // Belongs to the QML page, so it is valid only as long as the current `ui`;
    // openLectureInStack() looks it up anew for each window.
    LectureDetailController *detail = nullptr;
};

TEST_F(ChatKeyboardUiTest, TheFieldTakesTheFocusWhenTheUserOpensAChatNotWhenTheLectureOpens)
{
    struct Case
    {
        const char *name;
        std::function<void()> open;
        bool takes;
    } cases[] = {
        { "the lecture opened on its reading side", [] {}, false },
        { "the chat tab chosen",
            [&] { ui->container.read(navigationProvider)->selectStudy(kLecture, StudySubTab::chat); }, true },
        { "the quiz tab chosen",
            [&] { ui->container.read(navigationProvider)->selectStudy(kLecture, StudySubTab::quiz); }, false },
        // What the past chats' new chat and conversation rows ask for.
        { "a chat chosen among the past chats",
            [&] { ui->container.read(navigationProvider)->requestChatFocus(kLecture); }, true },
    };
    // Each case gets a new window and stack, so focus left by one case cannot decide the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openLectureInStack();
        // This is the baseline: with the field unfocused here, a focused field after open() can
        // only come from that step.
        ASSERT_FALSE(fieldFocused()) << "opening the lecture leaves the field alone";
        c.open();
        settle();
        EXPECT_EQ(fieldFocused(), c.takes);
        ui.reset();
        stack.reset();
    }

    openUnified(QUuid::createUuid().toString(QUuid::WithoutBraces));
    settle();
    EXPECT_TRUE(fieldFocused()) << "a unified conversation opened";
}

// In the lecture's chat field the first Escape takes the focus from the field and the lecture stays; the next one
// leaves it.
TEST_F(ChatKeyboardUiTest, EscapeInTheChatFieldTakesItsFocusBeforeItLeavesTheLecture)
{
    openLectureInStack();
    ui->container.read(navigationProvider)->selectStudy(kLecture, StudySubTab::chat);
    settle();
    ASSERT_TRUE(fieldFocused());

    ui->press(Qt::Key_Escape);
    // Settling first gives a page that would wrongly close on this Escape the time to go before
    // onPage() is read.
    settle();
    EXPECT_FALSE(fieldFocused());
    EXPECT_TRUE(stack->onPage()) << "the lecture stays";
    ui->press(Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !stack->onPage(); })) << "the next Escape leaves the lecture";
}

TEST_F(ChatKeyboardUiTest, AUnifiedChatWhoseFolderWentIsAskedFromTheKeyboardAlone)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    router.pushPage(QStringLiteral("/dashboard"));
    show(QStringLiteral(R"(Rectangle { anchors.fill: parent; color: "white"
            StudyChat { x: 246; width: 788; height: parent.height; unifiedId: "%1"; route: testRoute } })")
             .arg(id)
             .toUtf8());
    unfollow = chat().unified().follow(id);
    // The chat starts with a folder scope the pane cannot search, so the welcome asks for a scope
    // and sending stays off until another one is picked.
    chat().unified().openNew(id, ChatScope::folder(QStringLiteral("folder-gone"), QStringLiteral("지운 폴더")));
    findPane();
    ASSERT_TRUE(
        spinUntil([&] { return controller->welcomeMessage() == u"아래 범위 단추에서 찾을 범위를 골라 주세요"; }));
    settle();
    EXPECT_FALSE(controller->sendEnabled());

    ASSERT_TRUE(tabTo([](QQuickItem *item) { return item->objectName() == u"unifiedScopeButton"; }));
    ui->press(Qt::Key_Return);
    ASSERT_TRUE(ui->openedPopupItem("sheetEntry0"));
    // The row is recognised by the text of the label inside it, so its place in the sheet does not
    // matter.
    ASSERT_TRUE(tabTo([](QQuickItem *item) {
        QQuickItem *label = WidgetWindow::findIn(item, "sheetEntryLabel");
        return label && label->property("text").toString() == u"전체 강의";
    }));
    ui->press(Qt::Key_Return);
    // The new scope has to reach both the button's text and the send rule before the question is
    // typed.
    ASSERT_TRUE(spinUntil([&] { return controller->scopeText() == u"전체 강의" && controller->sendEnabled(); }));
    settle();

    // The item passed in is ignored, since the field reports the focus through its own property.
    ASSERT_TRUE(tabTo([&](QQuickItem *) { return fieldFocused(); }));
    ui->type("mitosis?");
    ui->press(Qt::Key_Return);
    // Looks through all the rows, because an answer row may already stand before the question.
    EXPECT_TRUE(spinUntil([&] {
        const QList<ChatBubble> rows = controller->rows();
        return std::any_of(rows.begin(), rows.end(),
            [](const ChatBubble &row) { return row.kind == ChatBubbleKind::question && row.text == u"mitosis?"; });
    }));
}

} // namespace
} // namespace tavoni::test
