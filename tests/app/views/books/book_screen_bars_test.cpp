/*
 * Checks what taps on the book's pills and tabs do to the navigation, when the contents button
 * shows, and which pager pages get built. The fixture wires a handler by hand to the notifiers and
 * the view of one container: a tap goes through the handler into the navigation, and the outcome
 * is read back from the view's state or from the signal of the tab-top notifier. The pager test
 * loads QML with a second handler, wired to the same view and navigation. The last test drives the
 * build policy alone, without a window.
 */
#include "app/providers/book/book_nav_notifier.h"
#include "app/providers/book/book_view_provider.h"
#include "app/providers/tab_top/tab_top_notifier.h"
#include "app/views/books/screen/book_pill_handler.h"
#include "app/views/books/screen/pager_build_policy.h"
#include "tests/app/views/books/book_tab_fixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

namespace tavoni {
namespace {

// The bars' taps over the navigation of the demo book.
class BookBarsTest : public test::BookTabWindow
{
protected:
    void SetUp() override
    {
        nav = container.read(bookNavProvider);
        tabTop = container.read(tabTopProvider);
        view = container.listen(bookViewProvider, bookId);
        handler.setProperty("bookId", bookId);
        handler.setView(view.get());
        handler.setProperty("nav", QVariant::fromValue(nav));
        handler.setProperty("tabTop", QVariant::fromValue(tabTop));
    }

    BookScreenState screen() const { return view->state(); }

    BookNavNotifier *nav = nullptr;
    TabTopNotifier *tabTop = nullptr;
    // Declared before the handler, so it is destroyed after the handler that was given its view.
    state::Listener<BookViewNotifier> view;
    BookPillHandler handler;
};

// Each case starts on the glance with no chapter open, goes where setUp leads, then taps once. A
// tap counts as a second one when setUp already stands on the tapped place.
TEST_F(BookBarsTest, SecondTapsCloseAChapterOrSendTheListToItsTopButNeverOnTheSourceOrTheChat)
{
    const auto onNotes = [&] { nav->selectRead(bookId, BookReadTab::notes); };
    const auto chapterOpen = [&] { nav->jumpToChapter(bookId, 1); };
    const auto onSource = [&] { nav->selectRead(bookId, BookReadTab::source); };
    const auto onChat = [&] { nav->selectStudy(bookId); };
    const auto onGlance = [&] { nav->selectRead(bookId, BookReadTab::glance); };
    const struct
    {
        const char *name;
        std::function<void()> setUp;
        std::function<void()> tap;
        BookReadTab readTab;
        // Kept apart from readTab: the chat case expects the glance as read tab and onStudy
        // together, since choosing the chat leaves the read tab as it was.
        bool onStudy;
        bool chapterStaysOpen;
        // With none, no request may be emitted at all.
        TabTopTarget top;
    } cases[] = {
        { "notes pill with a chapter", chapterOpen, [&] { handler.tapPill(int(BookPhonePill::notes)); },
            BookReadTab::notes, false, false, TabTopTarget::none },
        { "notes tab with a chapter", chapterOpen, [&] { handler.tapReadTab(int(BookReadTab::notes)); },
            BookReadTab::notes, false, false, TabTopTarget::none },
        { "notes pill, chapter list", onNotes, [&] { handler.tapPill(int(BookPhonePill::notes)); }, BookReadTab::notes,
            false, false, TabTopTarget::notes },
        { "source pill", onSource, [&] { handler.tapPill(int(BookPhonePill::source)); }, BookReadTab::source, false,
            false, TabTopTarget::none },
        { "source tab", onSource, [&] { handler.tapReadTab(int(BookReadTab::source)); }, BookReadTab::source, false,
            false, TabTopTarget::none },
        { "chat pill", onChat, [&] { handler.tapPill(int(BookPhonePill::chat)); }, BookReadTab::glance, true, false,
            TabTopTarget::none },
        { "glance tab", onGlance, [&] { handler.tapReadTab(int(BookReadTab::glance)); }, BookReadTab::glance, false,
            false, TabTopTarget::glance },
        { "another pill", onGlance, [&] { handler.tapPill(int(BookPhonePill::keyPoints)); }, BookReadTab::keyPoints,
            false, false, TabTopTarget::none },
        { "a first tap on the notes with a chapter left open",
            [&] {
                // Leaving for the source keeps chapter 1 open behind it, so the tap on the notes
                // is a first one and must come back to that chapter instead of closing it.
                chapterOpen();
                onSource();
            },
            [&] { handler.tapPill(int(BookPhonePill::notes)); }, BookReadTab::notes, false, true, TabTopTarget::none },
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        // The cases share one navigation. Without this reset the chat case would leave the study
        // side selected, and a chapter left open would carry over into the next case.
        onGlance();
        nav->closeChapter(bookId);
        each.setUp();
        // Created after setUp, so that only requests made by the tap are counted.
        QSignalSpy requested(tabTop, &TabTopNotifier::requested);
        each.tap();
        EXPECT_EQ(screen().readTab, each.readTab);
        EXPECT_EQ(screen().onStudy, each.onStudy);
        EXPECT_EQ(screen().visit.openChapter.has_value(), each.chapterStaysOpen);
        if (each.top == TabTopTarget::none) {
            EXPECT_EQ(requested.count(), 0);
        } else {
            // Asserted first, because the tab and the lecture id tell something about this tap
            // only if it made a request.
            ASSERT_EQ(requested.count(), 1);
            EXPECT_EQ(tabTop->tab(), each.top);
            EXPECT_EQ(tabTop->lectureId(), bookId);
        }
    }
}

TEST_F(BookBarsTest, TheContentsButtonStaysOffTheGlanceAndGivesWayToThePastChatsOnThePhone)
{
    const struct
    {
        // Brings the navigation to the place under test; wide and phone are then the expected
        // answers of tocShown and phoneTocShown.
        std::function<void()> setUp;
        bool wide;
        bool phone;
        bool chapterBack;
    } cases[] = {
        { [&] { nav->selectRead(bookId, BookReadTab::glance); }, false, false, false },
        { [&] { nav->selectRead(bookId, BookReadTab::keyPoints); }, true, true, false },
        { [&] { nav->selectRead(bookId, BookReadTab::source); }, true, true, false },
        { [&] { nav->jumpToChapter(bookId, 1); }, true, true, true },
        { [&] {
             // The notes stay the read tab under the chat, so the wide contents button remains
             // while the phone's goes.
             nav->selectRead(bookId, BookReadTab::notes);
             nav->selectStudy(bookId);
         },
            true, false, false },
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(index);
        // Choosing a tab does not close a chapter. Without this, chapter 1 from the fourth case
        // would still be open in the fifth, which expects chapterOpen to be false.
        nav->closeChapter(bookId);
        cases[index].setUp();
        EXPECT_EQ(handler.tocShown(), cases[index].wide);
        EXPECT_EQ(handler.phoneTocShown(), cases[index].phone);
        EXPECT_EQ(handler.chapterOpen(), cases[index].chapterBack);
    }
    // Relies on the chat case being the last in the table.
    EXPECT_TRUE(handler.chatCurrent());
}

// Jumps from pill 0 to pill 4, the chat, so that pages 1 to 3 lie on the way.
TEST_F(BookBarsTest, APagerJumpBuildsOnlyThePageItLandsOn)
{
    ASSERT_TRUE(load(QStringLiteral(R"(
        BookPhonePager {
            anchors.fill: parent
            handler: pillHandler
            pages: [
                Component { Rectangle { color: "red" } },
                Component { Rectangle { color: "orange" } },
                Component { Rectangle { color: "yellow" } },
                Component { Rectangle { color: "green" } },
                Component { Rectangle { color: "blue" } }
            ]
            BookPillHandler { id: pillHandler; objectName: "pillHandler"; bookId: "%1" }
        }
    )")
                         .arg(bookId)
                         .toUtf8(),
        QSize(480, 800)));
    auto *pills = qobject_cast<BookPillHandler *>(findObject("pillHandler"));
    ASSERT_TRUE(pills);
    // This handler comes from the QML and is not the fixture's; it has only its bookId until the
    // view and the navigation are set here.
    pills->setView(view.get());
    pills->setProperty("nav", QVariant::fromValue(nav));
    // Lists the pills whose page is active; a page whose item is not found counts as unbuilt.
    const auto built = [&] {
        QList<int> pages;
        for (int pill = 0; pill < 5; ++pill) {
            const QByteArray name = "book-tab-" + QByteArray::number(pill);
            if (QQuickItem *page = find(name.constData()); page && page->property("active").toBool())
                pages.append(pill);
        }
        return pages;
    };
    // The result is ignored on purpose: after a timeout the assertion below prints which pages
    // were built.
    until([&] { return built() == QList<int> { 0 }; });
    ASSERT_EQ(built(), QList<int> { 0 }) << "only the current pill's page";

    nav->selectStudy(bookId);
    // Waits for page 4 alone, so that a page wrongly built on the way still shows up in the exact
    // comparison that follows.
    ASSERT_TRUE(until([&] { return built().contains(4); }));
    EXPECT_EQ(built(), (QList<int> { 0, 4 })) << "the pages passed on the way stay unbuilt";
    // Had a page passed on the way been taken for a swipe, the navigation would have left the chat
    // for a read tab.
    EXPECT_EQ(screen().onStudy, true) << "the pager's own move chooses nothing";
}

TEST(PagerBuildPolicyTest, AJumpBuildsNothingOnTheWayAndASwipeBuildsTheNeighbour)
{
    PagerBuildPolicy policy;
    policy.markCurrent(0);
    EXPECT_TRUE(policy.mayBuild(1)) << "a swipe from the first page shows the second";

    // The chat pill three pages away: the pager glides there over pages 1 to 3.
    policy.beginSelfMove();
    // The page being left may stay built while the pager glides away from it.
    EXPECT_TRUE(policy.mayBuild(0));
    for (int passed : { 1, 2, 3 })
        EXPECT_FALSE(policy.mayBuild(passed)) << passed;
    // The current page changes while the move still runs, so page 4 may be built before the pager
    // has come to rest.
    policy.markCurrent(4);
    EXPECT_TRUE(policy.mayBuild(4));
    // The arguments are the page the pager shows and the pill already chosen. Once the move has
    // ended, the same pair 3 and 4 does count as a choice.
    EXPECT_FALSE(policy.swipeChooses(3, 4)) << "the pager's own move chooses nothing";
    policy.endSelfMove();

    EXPECT_TRUE(policy.mayBuild(3)) << "a swipe back to the neighbour";
    EXPECT_TRUE(policy.swipeChooses(3, 4));
    EXPECT_FALSE(policy.swipeChooses(4, 4)) << "back where it was";

    // While the list is changing the policy acts as during its own move: other pages are not built
    // and a page change chooses nothing, until listSettled.
    policy.markListChanged();
    EXPECT_FALSE(policy.mayBuild(2));
    EXPECT_FALSE(policy.swipeChooses(3, 4));
    policy.listSettled();
    // Page 2 is no neighbour of the current page 4, so at rest the policy does not limit building
    // to adjacent pages.
    EXPECT_TRUE(policy.mayBuild(2));

    // No move is running here. A counter that dropped to -1 would be back at 0 after the next
    // begin, and page 2 would wrongly be allowed during that move.
    policy.endSelfMove();
    policy.beginSelfMove();
    EXPECT_FALSE(policy.mayBuild(2)) << "a stray end counts no move below zero";
}

} // namespace
} // namespace tavoni
