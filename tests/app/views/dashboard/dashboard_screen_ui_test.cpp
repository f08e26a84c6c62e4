/*
 * Drives the whole dashboard screen in an offscreen scene and checks which pane, header and menu
 * it shows. Lectures come from the hand-fed list, and `partsFor` answers the screen's services,
 * writing navigation and messages to `journal` instead of carrying them out. A test adds its own
 * overrides to `extra`, calls `showScreen`, and then changes state through providers, taps or the
 * window width. Since panes switch asynchronously, most checks wait with `spinUntil` before they
 * read items.
 */
#include "app/providers/archived_lecture_list_provider.h"
#include "app/providers/chat/chat_list_providers.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/providers/lecture_list_view.h"
#include "app/views/dashboard/dashboard_controller.h"
#include "app/views/dashboard/dashboard_screen_parts.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"
#include "tests/app/views/dashboard/dashboard_frame_fixture.h"

#include <QDir>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <functional>

namespace tavoni {
namespace {

using test::spinUntil;

// The whole home screen offscreen: the real header, sidebar, list and menu over the hand-fed lecture list, with the
// screen's services answered by the test.
class DashboardScreenUiTest : public test::DashboardFrameTest
{
protected:
    // Adds the parts override to `extra` and hands everything to `show`, so whatever a test puts
    // in `extra` has to be there before this call.
    void showScreen(QSize size)
    {
        extra.with(dashboardPartsProvider, [this](state::Ref &) {
            return new state::Service<DashboardPartsSource>(std::make_unique<DashboardPartsSource>(
                DashboardPartsSource { [this](DashboardController &controller) { return partsFor(controller); } }));
        });
        show("DashboardScreen { objectName: \"screen\"; anchors.fill: parent; route: null }", size);
    }

    DashboardScreenParts partsFor(DashboardController &controller)
    {
        // The controller is tied to the container of the current scene, so `scene` must already be
        // set when the parts are asked for. `show` ensures this by assigning it before it loads
        // the body.
        followDashboardState(scene->container, controller);
        DashboardScreenParts parts;
        // A fixed id, independent of `server->user` and of the state in `hand.auth`.
        parts.signedInUserId = [] { return std::optional(QStringLiteral("user-a")); };
        parts.topLocation = [] { return QStringLiteral("/dashboard"); };
        // Kept as text with a prefix, so one list holds pushes and messages in the order they
        // happened.
        parts.push = [this](QString location) { journal << QStringLiteral("push ") + location; };
        parts.setCurrentLecture = [](QString) {};
        parts.tell = [this](QString message) { journal << QStringLiteral("tell ") + message; };
        // These three act on the real notifiers in the container, so a pane or search change asked
        // for by the controller can be read back through the providers.
        parts.showLectures = [this] { read(dashboardPaneProvider)->showLectures(); };
        parts.clearSearch = [this] { read(lectureSearchProvider)->clear(); };
        parts.closeOpenedChat = [this] { read(dashboardPaneProvider)->closeOpenedChat(); };
        // The refresh and prefetch tasks finish at once and load nothing, which leaves `hand` as
        // the one source of lectures.
        parts.refreshLectures = []() -> QCoro::Task<void> { co_return; };
        parts.pullToRefresh = []() -> QCoro::Task<void> { co_return; };
        parts.prefetchResult = [](QString) -> QCoro::Task<void> { co_return; };
        // The two capabilities differ on purpose: the add menu test expects the YouTube entry to
        // show and the PDF entry to stay hidden.
        parts.youtubeEnabled = [] { return true; };
        parts.pdfEnabled = [] { return false; };
        return parts;
    }

    DashboardController *controller() const { return scene->find<DashboardController>("dashboardController"); }

    // Hides the base fixture's `show` in order to start from `extra` instead of an empty set of
    // overrides.
    void show(const QByteArray &body, QSize size)
    {
        // Moving empties `extra` into this scene, so overrides added later don't reach it.
        state::Overrides overrides = std::move(extra);
        hand.addTo(overrides)
            .with(folderRepositoryProvider,
                [this](state::Ref &) { return state::Service<FolderRepository>::borrowing(folders.get()); })
            .with(dashboardPaneProvider, [this](state::Ref &) { return new DashboardPaneNotifier(hand.auth); });
        scene = std::make_unique<test::QmlScene>(std::move(overrides));
        ASSERT_TRUE(scene->load(body, size));
        // The sidebar's folder read must not outlive the test's repository.
        ASSERT_TRUE(spinUntil([this] { return read(folderListProvider)->hasValue(); }));
    }

    state::Overrides extra;
    QStringList journal;
};

TEST_F(DashboardScreenUiTest, TheListPaneShowsLoadingThenTheCardsOrTheEmptyState)
{
    showScreen(QSize(1000, 700));
    // Nothing has been handed to `hand` yet, so the list is still waiting for its first value.
    EXPECT_TRUE(item("dashboardLoading")->isVisible());
    hand.show({});
    ASSERT_TRUE(spinUntil([this] { return item("dashboardEmpty")->isVisible(); }));
    hand.show({ card("a", "f1"), card("b", "f1") });
    ASSERT_TRUE(spinUntil([this] { return item("lectureListView")->isVisible(); }));
    EXPECT_EQ(item("lectureList")->property("count").toInt(), 2);
    EXPECT_TRUE(item("hintBanner")->isVisible()) << "a list of two shows the tour's banner";
    EXPECT_TRUE(item("compactHeader")->isVisible());
    EXPECT_TRUE(item("wideSidebar")->isVisible());
}

TEST_F(DashboardScreenUiTest, ANarrowWindowReturnsAStoredPaneToTheListAndClearsTheSearch)
{
    showScreen(QSize(1000, 700));
    hand.show({ card("a", "f1") });
    // Both the pane and the search are set while the window is wide, so that the narrowing below
    // has something to undo.
    read(dashboardPaneProvider)->open(DashboardPane::trash);
    read(lectureSearchProvider)->set(QStringLiteral("해부"));
    ASSERT_TRUE(spinUntil([this] { return item("paneHeader")->isVisible(); }));
    EXPECT_FALSE(item("addMenu")->isVisible()) << "the add menu shows on the lecture list only";

    // Resizing the root item is enough to switch the layout, as the scene has no window to resize.
    scene->root->setWidth(480);
    ASSERT_TRUE(spinUntil([this] { return read(dashboardPaneProvider)->state().pane == DashboardPane::lectures; }));
    ASSERT_TRUE(spinUntil([this] { return read(lectureSearchProvider)->text().isEmpty(); }));
    EXPECT_TRUE(item("phoneHeader")->isVisible());
    EXPECT_FALSE(item("wideSidebar")->isVisible());
    EXPECT_TRUE(item("addMenu")->isVisible());
}

TEST_F(DashboardScreenUiTest, EverySidebarEntryShowsItsOwnPaneOnTheFirstTap)
{
    addFolder("f1", "해부학");
    showScreen(QSize(1000, 700));
    // Only the first card is in `f1`, so the count tells the panes apart: 1 under the folder, 2
    // under all lectures.
    hand.show({ card("a", "f1"), card("b", "f2") });
    ASSERT_TRUE(spinUntil([this] { return item("lectureListView")->isVisible(); }));
    QQuickItem *content = item("paneContent");
    // Asks for the current item on every call, because it changes with each switch. With no
    // current item the name is empty and matches no pane.
    const auto shown = [content] {
        auto *current = content->property("currentItem").value<QQuickItem *>();
        return current ? current->objectName() : QString();
    };
    const auto lecturesShown = [&](int count) {
        // The search starts at the current pane, so a list elsewhere in the scene can't satisfy
        // the count.
        QQuickItem *list = test::DashboardFrameTest::findIn(
            content->property("currentItem").value<QQuickItem *>(), QStringLiteral("lectureList"));
        return shown() == QStringLiteral("lecturesPane") && list && list->property("count").toInt() == count;
    };

    // One tap each, in an order that leaves every pane for every other kind.
    const struct
    {
        const char *entry;
        std::function<bool()> showsIt;
    } taps[] = {
        { "sidebarFolder_f1", [&] { return lecturesShown(1); } },
        { "sidebarEntry_trash", [&] { return shown() == QStringLiteral("trashPane"); } },
        { "sidebarEntry_allLectures", [&] { return lecturesShown(2); } },
        { "sidebarEntry_allChats", [&] { return shown() == QStringLiteral("allChatsPane"); } },
        { "sidebarFolder_f1", [&] { return lecturesShown(1); } },
        { "sidebarEntry_unifiedChat", [&] { return shown() == QStringLiteral("unifiedPane"); } },
        { "sidebarEntry_trash", [&] { return shown() == QStringLiteral("trashPane"); } },
        { "sidebarEntry_allLectures", [&] { return lecturesShown(2); } },
    };
    for (const auto &tap : taps) {
        SCOPED_TRACE(tap.entry);
        // Emits the entry's signal directly, once per step, so a pane that needs a second tap
        // fails here.
        QMetaObject::invokeMethod(item(tap.entry), "tapped");
        // An expectation rather than an assertion, so one failing entry doesn't keep the later
        // taps from running, and the trace names the entry.
        EXPECT_TRUE(spinUntil(tap.showsIt));
        // The pane header is hidden exactly when the lectures pane is current, whether it shows a
        // folder or all lectures.
        EXPECT_EQ(item("paneHeader")->isVisible(), shown() != QStringLiteral("lecturesPane"));
    }
}

TEST_F(DashboardScreenUiTest, AChatOpenedFromAllChatsShowsInThePaneAndTheHeadersBackButtonReturnsToTheList)
{
    showScreen(QSize(1000, 700));
    hand.show({ card("a", "f1") });
    QQuickItem *content = item("paneContent");
    const auto shown = [content] {
        auto *current = content->property("currentItem").value<QQuickItem *>();
        return current ? current->objectName() : QString();
    };
    read(dashboardPaneProvider)->open(DashboardPane::allChats);
    ASSERT_TRUE(spinUntil([&] { return shown() == QStringLiteral("allChatsPane"); }));
    // In the list of chats itself there is nothing to go back to.
    EXPECT_FALSE(item("backToAllChats")->isVisible());

    // A chat opened this way gets `openedChatPane`, not the `unifiedPane` that the sidebar entry
    // leads to, and that is where the back button appears.
    read(dashboardPaneProvider)->openUnifiedFromList(QStringLiteral("c1"));
    ASSERT_TRUE(spinUntil([&] { return shown() == QStringLiteral("openedChatPane"); }));
    EXPECT_EQ(item("paneHeaderTitle")->property("text").toString(), QStringLiteral("통합 채팅"));
    ASSERT_TRUE(item("backToAllChats")->isVisible());
    QMetaObject::invokeMethod(item("backToAllChats"), "clicked");
    ASSERT_TRUE(spinUntil([&] { return shown() == QStringLiteral("allChatsPane"); }));
    EXPECT_EQ(item("paneHeaderTitle")->property("text").toString(), QStringLiteral("전체 채팅"));
}

TEST_F(DashboardScreenUiTest, TheAddMenuDimsTheScreenAndTheBackActionClosesIt)
{
    showScreen(QSize(1000, 700));
    hand.show({ card("a", "f1") });
    // `item` also returns a hidden item when no visible one has the name, so the pointer can be
    // taken before the menu shows.
    QQuickItem *menu = item("addMenu");
    ASSERT_TRUE(spinUntil([menu] { return menu->isVisible(); }));
    QMetaObject::invokeMethod(menu, "pressMain");
    EXPECT_TRUE(controller()->menuOpen());
    ASSERT_TRUE(spinUntil([this] { return item("addMenuDimming")->isVisible(); }));
    EXPECT_FALSE(item("addMenuItem_pdf")->isVisible()) << "no PDF entry without the capability";
    EXPECT_TRUE(item("addMenuItem_youtube")->isVisible());

    // The first back request is used up by closing the menu. The journal check at the end would
    // also catch a push or a message made here.
    controller()->requestBack();
    EXPECT_FALSE(controller()->menuOpen());

    QMetaObject::invokeMethod(menu, "pressMain");
    QMetaObject::invokeMethod(menu, "choose", Q_ARG(QString, QStringLiteral("record")));
    EXPECT_FALSE(controller()->menuOpen()) << "an item closes the menu first";
    // Compares the whole journal, so choosing the item must push once and nothing else may have
    // been pushed or told since the start.
    EXPECT_EQ(journal, QStringList { QStringLiteral("push /recording") });
}

TEST_F(DashboardScreenUiTest, TheTrashPaneShowsTheTrashWithoutItsHeader)
{
    fakebackend::FakeTask task;
    task.id = "T1";
    task.title = "지난 학기 세포 생물학";
    task.status = "completed";
    task.createdAt = "2026-01-01T00:00:00Z";
    // Four and a half days before the clock the screen reads, which a test may have set.
    task.deletedAt = time::formatIso(time::clock().now() - std::chrono::hours(108)).toStdString();
    server->library.addTask(server->user, task);
    // The trash list is given this sign-in, so it has to name the same user the task was stored
    // under.
    hand.auth.set(AuthPhase::authenticated, QString::fromStdString(server->user));
    extra
        .with(archivedLectureListProvider,
            [this](state::Ref &ref) {
                // Reads through the fixture's own repository and server, which `TearDown` releases
                // after the scene.
                return new ArchivedLectureListNotifier(ref, hand.auth, *lectures, *server->api, ledger);
            })
        .with(trashedChatsProvider, [](state::Ref &) {
            auto *load = new ConversationsLoad;
            // The coroutine's lambda captures nothing, so it may go on after the temporary lambda
            // is gone. Its empty list leaves the lecture as the only thing in the trash.
            load->start([]() -> QCoro::Task<std::optional<QList<ChatConversation>>> {
                co_return QList<ChatConversation> {};
            }());
            return load;
        });
    showScreen(QSize(1280, 800));
    hand.show({ card("a", "f1") });
    QMetaObject::invokeMethod(item("sidebarEntry_trash"), "tapped");
    // The row doesn't exist until the trash has loaded, and `item` returns null until then, hence
    // the check before asking for visibility.
    ASSERT_TRUE(spinUntil([this] { return item("trashItem") && item("trashItem")->isVisible(); }));
    EXPECT_FALSE(item("trashHeader")->isVisible());
    EXPECT_TRUE(item("paneHeader")->isVisible());
    // The extra half day in the 108 hours keeps the remaining time away from a whole-day edge, so
    // the moments the test takes can't change the number.
    EXPECT_EQ(item("trashDays")->property("text").toString(), QStringLiteral("25일 후 삭제"));

    // For a person to look at: the scene has no window of its own, so it is shown in one for the picture.
    if (const QByteArray dir = qgetenv("TAVONI_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QQuickWindow window;
        window.resize(1280, 800);
        scene->root->setParentItem(window.contentItem());
        window.show();
        // The condition is never true, so this just runs the event loop for 600 ms to let the
        // window draw before it is grabbed.
        spinUntil([] { return false; }, std::chrono::milliseconds(600));
        QDir().mkpath(QString::fromUtf8(dir));
        window.grabWindow().save(QDir(QString::fromUtf8(dir)).filePath(QStringLiteral("dashboard_trash_pane.png")));
        // The root belongs to the scene, so it leaves the window before the window is destroyed at
        // the end of the block.
        scene->root->setParentItem(nullptr);
    }
}

} // namespace
} // namespace tavoni
