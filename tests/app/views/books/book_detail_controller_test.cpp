/*
 * Checks how the state object behind the book screen reacts to the window width, the values it is
 * opened with, the back key, the pane shortcut, the past chats and page links. Tests act through
 * the controller or through the navigation and pane notifiers of the same container, then read the
 * controller or the listened book state. Work put off to a frame runs when a test calls
 * frames.pump(), so the moments before and after a frame can be told apart. open() has to come
 * before book or screen() is used.
 */
#include "app/providers/book/book_nav_notifier.h"
#include "app/providers/book/book_view_provider.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/providers/lecture_list_provider.h"
#include "app/services/chat/chat_services.h"
#include "app/views/books/screen/book_detail_controller.h"
#include "app/widgets/markdown/book_page_links.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/time/iso8601.h"
#include "tests/app/views/books/book_tab_fixture.h"
#include "tests/support/recording_chat_services.h"

#include <gtest/gtest.h>

#include <QQmlContext>

namespace tavoni {
namespace {

// Stands first among the fixture's bases, so the chat recorder and the router exist before the
// window is built from the overrides and are destroyed after it.
struct BookScreenNeighbours : test::BookTabNeighbours
{
    state::Overrides screenOverrides()
    {
        // Keeps the neighbours' own overrides and adds the recorder and a fixed pane. The recorder
        // is only borrowed, so this object has to outlive the container that uses it.
        state::Overrides made = overrides();
        made.with(
                chatServicesProvider, [this](state::Ref &) { return state::Service<ChatServices>::borrowing(&chats); })
            .with(detailPaneProvider, [](state::Ref &) {
                return new DetailPaneNotifier({ 360, false }, nullptr);
            });
        return made;
    }

    test::RecordingChatServices chats;
    router::Router router { test::bookScreenRoutes() };
};

// The book screen's state on a page of a real router over the demo book, with frames drawn by hand and a chat
// service that records.
class BookDetailControllerTest : public BookScreenNeighbours, public test::WidgetWindow
{
protected:
    BookDetailControllerTest()
        : test::WidgetWindow(screenOverrides())
    {
        nav = container.read(bookNavProvider);
        pane = container.read(detailPaneProvider);
    }

    void open(double width, const QString &args = {})
    {
        // The page is pushed and published as testRoute before loading, because the QML reads that
        // name while it is being created. args is pasted in as QML property text, for example
        // page: 3.
        router.pushPage(QStringLiteral("/detail/") + bookId);
        engine.rootContext()->setContextProperty(QStringLiteral("testRoute"), router.top());
        ASSERT_TRUE(load(QStringLiteral(R"(
            Item {
                property QtObject route: testRoute
                anchors.fill: parent
                BookDetailController { objectName: "book"; bookId: "%1"; viewportWidth: %2; %3 }
            }
        )")
                             .arg(bookId)
                             .arg(width)
                             .arg(args)
                             .toUtf8(),
            QSize(int(width), 800)));
        book = qobject_cast<BookDetailController *>(findObject("book"));
        ASSERT_TRUE(book);
        view = container.listen(bookViewProvider, bookId);
    }

    BookScreenState screen() const { return view->state(); }

    BookDetailController *book = nullptr;
    BookNavNotifier *nav = nullptr;
    DetailPaneNotifier *pane = nullptr;
    state::Listener<BookViewNotifier> view;
};

// The limit depends on where the layout came from. A screen opened at 840 is wide at once and a
// wide one stays wide down to 840, but after the phone layout it takes 880.
TEST_F(BookDetailControllerTest, TheLayoutTurnsWideAt840AndBackOnlyFrom880)
{
    // Beside a pane of 360.
    open(840);
    EXPECT_EQ(book->layout().shape, DetailShape::wideOpen);
    // The steps run on one controller, so their order matters: 840 gives the phone after 839 and
    // the wide layout after 880.
    const struct
    {
        double width;
        DetailShape shape;
    } steps[] = {
        { 839, DetailShape::phone },
        { 840, DetailShape::phone },
        { 879, DetailShape::phone },
        { 880, DetailShape::wideOpen },
        { 840, DetailShape::wideOpen },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.width);
        book->setViewportWidth(step.width);
        EXPECT_EQ(book->layout().shape, step.shape);
    }
}

TEST_F(BookDetailControllerTest, OpenedWithAConversationTheChatIsChosenAndAFoldedPaneOpensOnce)
{
    // Puts the book on a reading tab first, so that the chat chosen below comes from the
    // conversation given at opening.
    nav->selectRead(bookId, BookReadTab::notes);
    open(1280, QStringLiteral("chat: \"c7\""));
    pane->setUserCollapsed(true);
    ASSERT_EQ(book->layout().shape, DetailShape::wideCollapsed);
    EXPECT_TRUE(chats.opened.isEmpty()) << "not before the screen was drawn";

    // The first frame chooses the chat, and the conversation may reach the service a little later,
    // hence the wait. Unfolding the pane takes the second frame; after the third no request is
    // left.
    frames.pump();
    EXPECT_TRUE(screen().onStudy);
    ASSERT_TRUE(test::spinUntil([&] { return !chats.opened.isEmpty(); }));
    EXPECT_EQ(chats.opened, (QList<QStringList> { { bookId, QStringLiteral("c7") } }));
    EXPECT_TRUE(pane->userCollapsed()) << "opened after the next frame";
    frames.pump();
    EXPECT_FALSE(pane->userCollapsed());
    EXPECT_EQ(book->layout().shape, DetailShape::wideOpen);
    frames.pump();
    EXPECT_EQ(frames.waiting(), 0);

    // Folded elsewhere while the chat is chosen, and the window widens before the frame.
    pane->setUserCollapsed(true);
    book->setViewportWidth(1300);
    EXPECT_EQ(frames.waiting(), 1) << "one opening waits, however often things changed";
    frames.pump();
    EXPECT_FALSE(pane->userCollapsed());
}

TEST_F(BookDetailControllerTest, OpenedWithAPageTheWayBackLeavesTheScreen)
{
    open(480, QStringLiteral("page: 3"));
    frames.pump();
    EXPECT_EQ(screen().readTab, BookReadTab::source);
    ASSERT_TRUE(screen().visit.pageJump);
    EXPECT_EQ(screen().visit.pageJump->page, 3);
    ASSERT_TRUE(screen().visit.returnTo);
    EXPECT_EQ(screen().visit.returnTo->buttonText(), QStringLiteral("채팅으로 돌아가기"));
    // A page given at opening gets a return target that leads off this screen, unlike a page
    // tapped in the screen's own chat.
    EXPECT_TRUE(screen().visit.returnTo->leavesScreen);
}

TEST_F(BookDetailControllerTest, TheBackKeyClosesAnOpenChapterFirst)
{
    open(480);
    EXPECT_FALSE(book->blocksPop());
    nav->jumpToChapter(bookId, 1);
    // An open chapter takes the back press for itself: popBlocked() closes it, and the next press
    // is free to leave.
    EXPECT_TRUE(book->blocksPop());
    book->popBlocked();
    EXPECT_FALSE(screen().visit.openChapter);
    EXPECT_FALSE(book->blocksPop());
    EXPECT_EQ(screen().readTab, BookReadTab::notes) << "the screen stays on the notes";
}

TEST_F(BookDetailControllerTest, ThePaneShortcutActsOnlyWideInFrontAndNotUnderADialog)
{
    open(1280);
    // The notes are chosen before the chat, so the fold has a known reading tab to fall back to.
    nav->selectRead(bookId, BookReadTab::notes);
    nav->selectStudy(bookId);
    EXPECT_TRUE(book->paneShortcut());
    EXPECT_TRUE(pane->userCollapsed());
    EXPECT_FALSE(screen().onStudy) << "folding leaves the chat for the reading tab";
    EXPECT_EQ(screen().readTab, BookReadTab::notes);
    EXPECT_TRUE(book->paneShortcut());
    EXPECT_FALSE(pane->userCollapsed());

    // beginDialog() returns the handle that endDialog() needs. While the dialog is up the shortcut
    // reports false and leaves the pane as it was.
    const int cover = router.beginDialog();
    EXPECT_FALSE(book->paneShortcut());
    router.endDialog(cover);
    EXPECT_FALSE(pane->userCollapsed());

    book->setViewportWidth(480);
    EXPECT_FALSE(book->paneShortcut()) << "nothing to fold on a phone layout";
}

TEST_F(BookDetailControllerTest, EachOpeningOfThePastChatsFetchesTheListAgain)
{
    open(1280);
    book->toggleHistory();
    EXPECT_TRUE(book->historyOpen());
    book->toggleHistory();
    EXPECT_FALSE(book->historyOpen());
    EXPECT_TRUE(book->historyBuilt()) << "kept built so it can slide shut";
    book->toggleHistory();
    // Opened twice and closed once gives two reloads, so closing asks for nothing.
    EXPECT_EQ(chats.reloaded, (QStringList { bookId, bookId }));
}

TEST_F(BookDetailControllerTest, APageTappedInTheChatShowsTheSourceAndLeadsBackToTheChat)
{
    open(1280);
    nav->selectRead(bookId, BookReadTab::keyPoints);
    nav->selectStudy(bookId);

    // The chat is chosen at this moment, so the tap moves to the source tab and also records the
    // chat as the place to return to.
    book->pageLinks()->openPage(5);

    EXPECT_EQ(screen().readTab, BookReadTab::source);
    EXPECT_FALSE(screen().onStudy);
    ASSERT_TRUE(screen().visit.pageJump);
    EXPECT_EQ(screen().visit.pageJump->page, 5);
    ASSERT_TRUE(screen().visit.returnTo);
    const BookReturnTarget &back = *screen().visit.returnTo;
    EXPECT_EQ(back.buttonText(), QStringLiteral("PDF 채팅으로 돌아가기"));
    EXPECT_TRUE(back.onStudy);
    EXPECT_FALSE(back.leavesScreen) << "the chat is on this screen";
}

TEST_F(BookDetailControllerTest, TheHeaderAndThePageLinksFollowTheBookOnceItIsKnown)
{
    open(1280);
    const state::Listener<LectureListNotifier> list = container.listen(lectureListProvider);
    Lecture card = bookLecture();
    card.createdAt = *time::parseIso(u"2026-03-02T09:00:00Z");
    card.folderId = QStringLiteral("f1");
    // The card reaches the controller through the lecture list. The first wait covers the header,
    // the last one the page count of 12, which the link table may take up later.
    hand->show({ card });

    ASSERT_TRUE(test::spinUntil([&] { return book->entryPresent(); }));
    EXPECT_FALSE(book->entryLoading());
    EXPECT_EQ(book->title(), QStringLiteral("세포 생물학"));
    EXPECT_TRUE(book->subtitle().endsWith(QStringLiteral(" · 12쪽"))) << book->subtitle().toStdString();
    EXPECT_EQ(book->folderId(), QVariant(QStringLiteral("f1")));
    ASSERT_TRUE(test::spinUntil([&] { return book->pageLinks()->table().pageCount == 12; }));
}

} // namespace
} // namespace tavoni
