/*
 * Drives the sidebar item of the dashboard through QML and checks it against the providers and
 * router behind it. The fixture adds three folders, shows the sidebar and hands in lecture cards;
 * the tests then read row properties by object name, or act through signals, the model or real
 * mouse clicks. Rows follow the list through the event loop, so a test that changes the cards
 * spins until a badge takes its new value before it reads the rest. Taps end up in shared state:
 * the view, the pane and the router's location, with a close request as the sidebar's signal to
 * its host.
 */
#include "app/providers/filtered_lectures_provider.h"
#include "app/providers/lecture_list_view.h"
#include "app/views/chat/unified/unified_scope_options.h"
#include "app/views/dashboard/sidebar/sidebar_model.h"
#include "tests/app/views/dashboard/dashboard_frame_fixture.h"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace tavoni {
namespace {

using test::spinUntil;

// Every test starts with the same three folders, and those that call `showSidebar` also start with
// the same cards: two in f1, one in f-default, none in f2. The expected badges below are counted
// from that start.
class DashboardSidebarUiTest : public test::DashboardFrameTest
{
protected:
    void SetUp() override
    {
        DashboardFrameTest::SetUp();
        addFolder("f-default", "강의함", true);
        addFolder("f1", "해부학");
        addFolder("f2", "생리학");
    }

    // `usePanes` is written into the QML text, so it holds from the item's creation. The router
    // can only be set as a property afterwards, and the cards come last, which gives the badges 3
    // in all, 2 for f1 and 1 for f-default.
    void showSidebar(bool usePanes)
    {
        show(QByteArray("DashboardSidebar { objectName: \"sidebar\"; width: 260; height: 800; usePanes: ")
            + (usePanes ? "true" : "false") + " }");
        sidebar()->setProperty("router", QVariant::fromValue(&router));
        hand.show({ card("a", "f1"), card("b", "f1"), card("c", "f-default") });
    }

    QObject *sidebar() const { return scene->find<QObject>("sidebar"); }
    SidebarModel *model() const { return scene->find<SidebarModel>("sidebarModel"); }
    // A row that does not exist answers "(missing)" rather than an empty string. Without that, a
    // check for an empty badge would also pass when the row was never made.
    QString badgeOf(const char *name) const
    {
        QQuickItem *row = item(name);
        return row ? row->property("badge").toString() : QStringLiteral("(missing)");
    }
    // The labels come in the order of the names in this loop, with absent or hidden rows left out.
    // The result tells which folders show and what they are called, not where they stand on the
    // screen.
    QStringList shownFolders() const
    {
        QStringList labels;
        for (const char *name : { "sidebarFolder_f-default", "sidebarFolder_f1", "sidebarFolder_f2" }) {
            if (QQuickItem *row = item(name); row && row->isVisible())
                labels.append(row->property("label").toString());
        }
        return labels;
    }
};

TEST_F(DashboardSidebarUiTest, theSidebarListsTheFoldersWithTheirCountsAndFollowsTheList)
{
    showSidebar(true);
    // Asserted rather than expected, because the lines below follow `item(...)` pointers without a
    // null check and need the rows to exist.
    ASSERT_TRUE(spinUntil([this] { return shownFolders().size() == 3; }));
    EXPECT_EQ(shownFolders(), QStringList({ "강의함", "해부학", "생리학" }));
    EXPECT_EQ(badgeOf("sidebarEntry_allLectures"), QStringLiteral("3"));
    EXPECT_EQ(badgeOf("sidebarFolder_f1"), QStringLiteral("2"));
    EXPECT_EQ(badgeOf("sidebarFolder_f-default"), QStringLiteral("1"));
    // An empty folder has no pill, and neither has the chat entry while the chats never loaded.
    EXPECT_EQ(badgeOf("sidebarFolder_f2"), QString());
    // The badge text and the visibility of its pill are separate things: an empty text alone could
    // still leave an empty pill drawn.
    EXPECT_FALSE(item("sidebarFolder_f2")->findChild<QQuickItem *>(QStringLiteral("sidebarRowBadge"))->isVisible());
    EXPECT_EQ(badgeOf("sidebarEntry_allChats"), QString());
    EXPECT_TRUE(item("sidebarEntry_allLectures")->property("selected").toBool());

    // The new cards replace the old ones instead of adding to them. f1 goes from 2 to 1 as b
    // leaves, f-default from 1 to no badge as c leaves, f2 from none to 1, and the total from 3 to
    // 2.
    hand.show({ card("a", "f1"), card("d", "f2") });
    ASSERT_TRUE(spinUntil([this] { return badgeOf("sidebarFolder_f2") == QStringLiteral("1"); }));
    EXPECT_EQ(badgeOf("sidebarFolder_f1"), QStringLiteral("1"));
    EXPECT_EQ(badgeOf("sidebarFolder_f-default"), QString());
    EXPECT_EQ(badgeOf("sidebarEntry_allLectures"), QStringLiteral("2"));
}

TEST_F(DashboardSidebarUiTest, theCountsStillFollowALectureListMadeAnew)
{
    showSidebar(true);
    // Waiting for the first counts makes sure they were already built on the old list when it is
    // thrown away below; otherwise the test would only cover a first build.
    ASSERT_TRUE(spinUntil([this] { return badgeOf("sidebarFolder_f1") == QStringLiteral("2"); }));

    // The sign-in flows make the lecture list anew; the counts built on it go with it.
    scene->container.invalidate(lectureListProvider);
    // The total is 3 before and after, so it cannot show that the new list arrived. The f2 badge
    // can: it goes from empty to 3.
    hand.show({ card("a", "f2"), card("b", "f2"), card("c", "f2") });

    ASSERT_TRUE(spinUntil([this] { return badgeOf("sidebarFolder_f2") == QStringLiteral("3"); }));
    EXPECT_EQ(badgeOf("sidebarFolder_f1"), QString());
    EXPECT_EQ(badgeOf("sidebarEntry_allLectures"), QStringLiteral("3"));
}

// A lecture filed without a choice of folder comes back from the server in no folder; the default folder is where
// the user looks for it.
TEST_F(DashboardSidebarUiTest, aLectureInNoFolderShowsAndCountsUnderTheDefaultFolder)
{
    showSidebar(true);
    // The listener is held for the whole test and asked again after each tap, so both checks look
    // at the list as the tapped folder filters it.
    const auto shownIds = scene->container.listen(filteredLecturesProvider);
    // Card n has no folder at all. The default folder's badge must count it beside c, giving 2,
    // while f1 keeps its 1.
    hand.show({ card("a", "f1"), card("c", "f-default"), card("n", nullptr) });
    ASSERT_TRUE(spinUntil([this] { return badgeOf("sidebarFolder_f-default") == QStringLiteral("2"); }));
    EXPECT_EQ(badgeOf("sidebarFolder_f1"), QStringLiteral("1"));

    // The row's signal is raised directly, which needs no window or pointer position.
    QMetaObject::invokeMethod(item("sidebarFolder_f-default"), "tapped");
    QStringList ids;
    for (const Lecture &lecture : shownIds.get()->lectures())
        ids << lecture.id;
    // Only the membership matters here, so sorting keeps the check free of the list's own order.
    ids.sort();
    EXPECT_EQ(ids, (QStringList { "c", "n" }));

    QMetaObject::invokeMethod(item("sidebarFolder_f1"), "tapped");
    // Asserted because `first()` below must not be called on an empty list.
    ASSERT_EQ(shownIds.get()->count(), 1);
    EXPECT_EQ(shownIds.get()->lectures().first().id, QStringLiteral("a")) << "another folder keeps to its own";
}

// The unified chat's scope picker and its welcome read the folder counts the sidebar shows: one number per folder,
// whichever screen shows it.
TEST_F(DashboardSidebarUiTest, theScopePickerCountsEachFolderAsTheSidebarDoes)
{
    struct Case
    {
        const char *name;
        QList<Lecture> cards;
        QList<int> counts; // all lectures, then 강의함, 해부학, 생리학
    };
    // In the second case, c lies in the default folder and n and m in none, so the default folder
    // counts 3; with a in f1 the total is 4. In the third, the default folder counts 1 although no
    // card names it.
    const QList<Case> cases {
        { "filed only", { card("a", "f1"), card("c", "f-default") }, { 2, 1, 1, 0 } },
        { "in no folder", { card("a", "f1"), card("c", "f-default"), card("n", nullptr), card("m", nullptr) },
            { 4, 3, 1, 0 } },
        { "none filed in the default", { card("n", nullptr), card("d", "f2") }, { 2, 1, 0, 1 } },
    };
    showSidebar(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hand.show(c.cards);
        // A count of zero has to be awaited as an empty badge, since the sidebar writes no "0".
        const QString expected = c.counts[1] ? QString::number(c.counts[1]) : QString();
        ASSERT_TRUE(spinUntil([&] { return badgeOf("sidebarFolder_f-default") == expected; }));
        // An empty badge turns into 0 through `toInt`, which lets a folder without lectures match
        // the 0 in `counts`.
        QList<int> sidebarCounts { badgeOf("sidebarEntry_allLectures").toInt() };
        for (const char *name : { "sidebarFolder_f-default", "sidebarFolder_f1", "sidebarFolder_f2" })
            sidebarCounts.append(badgeOf(name).toInt());
        QList<int> pickerCounts;
        for (const UnifiedScopeOption &option : unifiedScopeOptions(scene->container))
            pickerCounts.append(option.count);
        // Both sides are held against the written counts rather than against each other, so a
        // failure shows which screen is off, and an error shared by both still fails.
        EXPECT_EQ(sidebarCounts, c.counts);
        EXPECT_EQ(pickerCounts, c.counts);
    }
}

TEST_F(DashboardSidebarUiTest, aTapSwitchesThePaneInTheWideFormAndPushesAScreenInTheDrawer)
{
    using Tap = std::function<void(SidebarModel &)>;
    // Each case sets a view, calls one model method and then checks everything the call may touch.
    // In the wide form the chats and the trash change the pane and leave the location alone; in
    // the drawer they push a location and leave the pane on the lectures. Settings is pushed even
    // in the wide form.
    const struct
    {
        const char *name;
        bool usePanes;
        const char *viewBefore;
        Tap tap;
        DashboardPane pane;
        // Empty stands for a chat without a folder. Only a folder's view passes its id on: f1
        // does, while "recent" is a view and no folder.
        const char *folderOfChat;
        const char *view;
        // The folder id is percent-encoded in the query: "f 1/2" becomes "f%201%2F2", so its space
        // and slash stay part of one value.
        const char *location;
        // The drawer asks to be closed after every tap here. The wide form asks only after a
        // folder or the settings.
        bool closes;
    } cases[] = {
        { "wide: a folder", true, "all", [](SidebarModel &m) { m.selectFolder("f1"); }, DashboardPane::lectures, "",
            "f1", "/dashboard", true },
        { "wide: all chats", true, "all", [](SidebarModel &m) { m.openAllChats(); }, DashboardPane::allChats, "", "all",
            "/dashboard", false },
        { "wide: the unified chat of the folder shown", true, "f1", [](SidebarModel &m) { m.openUnifiedChat(); },
            DashboardPane::unifiedChat, "f1", "f1", "/dashboard", false },
        { "wide: the unified chat of every lecture", true, "recent", [](SidebarModel &m) { m.openUnifiedChat(); },
            DashboardPane::unifiedChat, "", "recent", "/dashboard", false },
        { "wide: the trash", true, "f1", [](SidebarModel &m) { m.openTrash(); }, DashboardPane::trash, "", "f1",
            "/dashboard", false },
        { "wide: the settings", true, "all", [](SidebarModel &m) { m.openSettings(); }, DashboardPane::lectures, "",
            "all", "/settings", true },
        { "drawer: all chats", false, "all", [](SidebarModel &m) { m.openAllChats(); }, DashboardPane::lectures, "",
            "all", "/chats", true },
        { "drawer: the unified chat of the folder shown", false, "f 1/2", [](SidebarModel &m) { m.openUnifiedChat(); },
            DashboardPane::lectures, "", "f 1/2", "/unified-chat?folder=f%201%2F2", true },
        { "drawer: the unified chat from the trash view", false, "trash", [](SidebarModel &m) { m.openUnifiedChat(); },
            DashboardPane::lectures, "", "trash", "/unified-chat", true },
        { "drawer: the trash", false, "all", [](SidebarModel &m) { m.openTrash(); }, DashboardPane::lectures, "", "all",
            "/trash", true },
        { "drawer: a folder", false, "all", [](SidebarModel &m) { m.selectFolder("f2"); }, DashboardPane::lectures, "",
            "f2", "/dashboard", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one router, and an earlier one may have left it on another location such
        // as /settings.
        router.go(QStringLiteral("/dashboard"));
        showSidebar(c.usePanes);
        read(sidebarViewProvider)->set(QString::fromUtf8(c.viewBefore));
        // Made after the view is set, so it counts only what the tap causes. The string form of
        // the signal is needed because the sidebar is known here as a plain `QObject`.
        QSignalSpy closes(sidebar(), SIGNAL(closeRequested()));

        c.tap(*model());

        const DashboardPaneState &pane = read(dashboardPaneProvider)->state();
        EXPECT_EQ(pane.pane, c.pane);
        EXPECT_EQ(pane.unifiedFolderId.value_or(QString()), QString::fromUtf8(c.folderOfChat));
        EXPECT_EQ(read(sidebarViewProvider)->view(), QString::fromUtf8(c.view));
        EXPECT_EQ(router.locationText(), QString::fromUtf8(c.location));
        EXPECT_EQ(closes.size(), c.closes ? 1 : 0);
    }
}

TEST_F(DashboardSidebarUiTest, inTheWideFormAllLecturesIsNotSelectedWhileAnotherPaneShows)
{
    showSidebar(true);
    ASSERT_TRUE(spinUntil([this] { return shownFolders().size() == 3; }));
    // This changes the pane but leaves the view at "all", so the view alone cannot decide whether
    // the first entry is selected.
    model()->openAllChats();
    EXPECT_FALSE(item("sidebarEntry_allLectures")->property("selected").toBool());
    EXPECT_TRUE(item("sidebarEntry_allChats")->property("selected").toBool());

    // A folder picked from there brings the list back with the folder selected.
    model()->selectFolder(QStringLiteral("f1"));
    EXPECT_TRUE(item("sidebarFolder_f1")->property("selected").toBool());
    EXPECT_FALSE(item("sidebarEntry_allChats")->property("selected").toBool());
}

TEST_F(DashboardSidebarUiTest, aLongPressOffersTheFolderActionsExceptForTheDefaultFolder)
{
    showSidebar(true);
    ASSERT_TRUE(spinUntil([this] { return shownFolders().size() == 3; }));
    QSignalSpy actions(sidebar(), SIGNAL(folderActionsRequested(QString)));
    QSignalSpy creates(sidebar(), SIGNAL(createFolderRequested()));

    // The silent case goes first, while the spy is still empty, so a request for the default
    // folder could not hide behind the one for f1.
    QMetaObject::invokeMethod(item("sidebarFolder_f-default"), "longPressed");
    EXPECT_EQ(actions.size(), 0);
    QMetaObject::invokeMethod(item("sidebarFolder_f1"), "longPressed");
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.at(0).at(0).toString(), QStringLiteral("f1"));

    QMetaObject::invokeMethod(item("createFolderButton"), "clicked");
    EXPECT_EQ(creates.size(), 1);
}

TEST_F(DashboardSidebarUiTest, aRightClickOnAFolderOpensItsActionsAndALeftClickShowsIt)
{
    showSidebar(true);
    ASSERT_TRUE(spinUntil([this] { return shownFolders().size() == 3; }));
    // Mouse events are delivered through a window, so this test needs a real one, unlike the tests
    // that raise the rows' signals themselves.
    QQuickWindow window;
    scene->root->setParentItem(window.contentItem());
    window.resize(260, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy actions(sidebar(), SIGNAL(folderActionsRequested(QString)));
    const auto clickOn = [&](const char *name, Qt::MouseButton button) {
        QQuickItem *row = item(name);
        // The row's centre is in its own coordinates and has to be mapped to the scene's, which
        // the click on the window uses.
        const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        QTest::mouseClick(&window, button, {}, centre.toPoint());
        test::drainEvents();
    };

    clickOn("sidebarFolder_f1", Qt::RightButton);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.at(0).at(0).toString(), QStringLiteral("f1"));
    EXPECT_EQ(read(sidebarViewProvider)->view(), QStringLiteral("all")) << "a right click does not switch the list";

    // The count stays at 1 from the click before, so this right click added no request.
    clickOn("sidebarFolder_f-default", Qt::RightButton);
    EXPECT_EQ(actions.size(), 1) << "the default folder has no actions";
    clickOn("sidebarFolder_f1", Qt::LeftButton);
    EXPECT_EQ(actions.size(), 1);
    EXPECT_EQ(read(sidebarViewProvider)->view(), QStringLiteral("f1"));
    // The window is a local and goes before the scene does, so the scene's root is taken out of it
    // first.
    scene->root->setParentItem(nullptr);
}

TEST_F(DashboardSidebarUiTest, theDrawerFormDrawsTheBrandWhoseCloseButtonClosesIt)
{
    show("DashboardSidebar { objectName: \"sidebar\"; width: 260; height: 800; showBrand: true; closable: true }");
    ASSERT_TRUE(item("sidebarBrand")->isVisible());
    QSignalSpy closes(sidebar(), SIGNAL(closeRequested()));
    QMetaObject::invokeMethod(item("sidebarClose"), "clicked");
    EXPECT_EQ(closes.size(), 1);

    // Without `showBrand` the brand is hidden but still there to be found, which the call on the
    // next line relies on.
    show("DashboardSidebar { objectName: \"sidebar\"; width: 260; height: 800 }");
    EXPECT_FALSE(item("sidebarBrand")->isVisible());
}

TEST_F(DashboardSidebarUiTest, theFramePiecesKeepTheHeaderHeightAndShowTheirTexts)
{
    show("Column { width: 600\n"
         "  DashboardBrandHeader { objectName: \"brand\"; width: 260 }\n"
         "  DashboardPaneHeader { objectName: \"pane\"; width: 600; title: \"통합 채팅\" }\n"
         "  OnboardingHintBanner { objectName: \"tour\"; width: 320 }\n"
         "}");
    // The QML above gives neither header a height, so the 44 comes from the pieces themselves.
    EXPECT_EQ(item("brand")->height(), 44);
    EXPECT_EQ(item("brandName")->property("text").toString(), QStringLiteral("Tavoni"));
    EXPECT_EQ(item("pane")->height(), 44);
    EXPECT_EQ(item("paneHeaderTitle")->property("text").toString(), QStringLiteral("통합 채팅"));
    EXPECT_EQ(item("hintCaption")->property("text").toString(), QStringLiteral("1분이면 돼요"));
    EXPECT_EQ(item("hintTitle")->property("text").toString(), QStringLiteral("앱 사용법 둘러보기"));
}

} // namespace
} // namespace tavoni
