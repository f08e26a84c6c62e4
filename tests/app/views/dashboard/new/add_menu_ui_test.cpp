/*
 * Drives the add menu on a complete dashboard screen and checks which items it lists and how its
 * button behaves while lectures are being selected. showScreen stores the server capabilities,
 * builds the scene with overridden providers and waits until the lecture list is visible. The
 * screen's controller gets its services from partsFor, whose callbacks point back into the
 * fixture. The tests then press the button through the menu's own function and read the result
 * from both the QML items and the controller. The screen has to be dropped before the fixture it
 * calls into.
 */
#include "app/providers/layout/pane_notifiers.h"
#include "app/providers/lecture_list_view.h"
#include "app/views/dashboard/dashboard_controller.h"
#include "app/views/dashboard/dashboard_screen_parts.h"
#include "tests/app/views/dashboard/dashboard_frame_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickWindow>
#include <QTest>

namespace tavoni {
namespace {

using test::spinUntil;

// The add menu on the whole home screen in an offscreen window, with the server's capabilities as the test sets
// them and the screen's other services answered by the test.
class AddMenuUiTest : public test::DashboardFrameTest
{
protected:
    void TearDown() override
    {
        // The scene is null when a test skips before showing a screen. Otherwise the screen goes
        // first, because its callbacks use this fixture and what the base class sets up.
        if (scene)
            scene->root.reset();
        test::DashboardFrameTest::TearDown();
    }

    void showScreen(bool youtube, bool pdf, QSize size = QSize(1000, 700))
    {
        // Set before the screen loads, so that it sees these values from its first question on.
        youtubeEnabled = youtube;
        pdfEnabled = pdf;
        state::Overrides overrides;
        hand.addTo(overrides)
            .with(folderRepositoryProvider,
                [this](state::Ref &) { return state::Service<FolderRepository>::borrowing(folders.get()); })
            .with(dashboardPaneProvider, [this](state::Ref &) { return new DashboardPaneNotifier(hand.auth); })
            .with(dashboardPartsProvider, [this](state::Ref &) {
                return new state::Service<DashboardPartsSource>(std::make_unique<DashboardPartsSource>(
                    DashboardPartsSource { [this](DashboardController &controller) { return partsFor(controller); } }));
            });
        // The scene must be assigned before load, since partsFor reads its container when the
        // controller asks for its parts.
        scene = std::make_unique<test::QmlScene>(std::move(overrides));
        ASSERT_TRUE(scene->load("DashboardScreen { objectName: \"screen\"; anchors.fill: parent; route: null }", size));
        // The cards are handed over only after the folder list has its value, and the function
        // returns only once the lecture list is on screen, so tests can act at once.
        ASSERT_TRUE(spinUntil([this] { return read(folderListProvider)->hasValue(); }));
        hand.show({ card("a", "f1"), card("b", "f1"), card("c", "f1") });
        ASSERT_TRUE(spinUntil([this] { return item("lectureListView")->isVisible(); }));
    }

    DashboardScreenParts partsFor(DashboardController &controller)
    {
        followDashboardState(scene->container, controller);
        DashboardScreenParts parts;
        parts.signedInUserId = [] { return std::optional(QStringLiteral("user-a")); };
        parts.topLocation = [] { return QStringLiteral("/dashboard"); };
        parts.push = [this](QString location) { journal << QStringLiteral("push ") + location; };
        parts.setCurrentLecture = [](QString) {};
        parts.tell = [](QString) {};
        // These three act on the providers in the scene's container, so the screen reacts as it
        // would to real navigation.
        parts.showLectures = [this] { read(dashboardPaneProvider)->showLectures(); };
        parts.clearSearch = [this] { read(lectureSearchProvider)->clear(); };
        parts.closeOpenedChat = [this] { read(dashboardPaneProvider)->closeOpenedChat(); };
        // The tasks end at once, so nothing in a test waits for a refresh or a prefetch.
        parts.refreshLectures = []() -> QCoro::Task<void> { co_return; };
        parts.pullToRefresh = []() -> QCoro::Task<void> { co_return; };
        parts.prefetchResult = [](QString) -> QCoro::Task<void> { co_return; };
        // The flags are read on each call through the fixture and are not copied when the parts
        // are made.
        parts.youtubeEnabled = [this] { return youtubeEnabled; };
        parts.pdfEnabled = [this] { return pdfEnabled; };
        return parts;
    }

    DashboardController *controller() const { return scene->find<DashboardController>("dashboardController"); }
    QQuickItem *menu() const { return item("addMenu"); }
    // Calls the QML function by name, so no test depends on where the button is drawn.
    void pressMain() const { QMetaObject::invokeMethod(menu(), "pressMain"); }

    /// The labels of the open menu's items, top to bottom as drawn.
    QStringList shownItems() const
    {
        // The order of child items need not be the order on screen, so rows are sorted by y, which
        // is comparable because they share one parent. An item counts as invisible while its
        // parent is hidden, so a closed menu gives an empty list.
        QList<QQuickItem *> rows;
        for (QQuickItem *row : item("addMenuItems")->childItems()) {
            if (row->objectName().startsWith(QStringLiteral("addMenuItem_")) && row->isVisible())
                rows.append(row);
        }
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        QStringList labels;
        for (QQuickItem *row : rows)
            labels.append(findIn(row, QStringLiteral("addMenuItemLabel"))->property("text").toString());
        return labels;
    }

    bool youtubeEnabled = false;
    bool pdfEnabled = false;
    QStringList journal;
};

TEST_F(AddMenuUiTest, theOpenMenuListsTheItemsTheServerAllowsAboveTheButton)
{
    // Upload and recording are listed in each case. The YouTube link goes above them when allowed,
    // and PDF goes above that.
    const struct
    {
        const char *what;
        bool youtube;
        bool pdf;
        QStringList items;
    } cases[] = {
        { "neither", false, false, { QStringLiteral("파일(음성·영상) 업로드"), QStringLiteral("녹음") } },
        { "both", true, true,
            { QStringLiteral("PDF 올리기"), QStringLiteral("유튜브 링크"), QStringLiteral("파일(음성·영상) 업로드"),
                QStringLiteral("녹음") } },
        { "YouTube only", true, false,
            { QStringLiteral("유튜브 링크"), QStringLiteral("파일(음성·영상) 업로드"), QStringLiteral("녹음") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        showScreen(c.youtube, c.pdf);
        EXPECT_FALSE(item("addMenuItems")->isVisible()) << "closed, the menu is its button only";
        pressMain();
        // The items may appear only after the event loop has run, so the test waits before it
        // reads the labels.
        ASSERT_TRUE(spinUntil([this] { return item("addMenuItems")->isVisible(); }));
        EXPECT_EQ(shownItems(), c.items);
        EXPECT_TRUE(controller()->menuOpen());
        // Drops this case's screen before the next showScreen replaces the scene.
        scene->root.reset();
    }
}

TEST_F(AddMenuUiTest, inSelectionModeThePlusLeavesTheSelectionAndAnOpenMenuStillCloses)
{
    showScreen(false, false);
    controller()->selection()->longPressLecture(QStringLiteral("a"));
    ASSERT_TRUE(controller()->selection()->active());

    // With the menu closed and a selection active, the press is used up by leaving the selection.
    // Only the next press opens the menu.
    pressMain();
    EXPECT_FALSE(controller()->selection()->active()) << "the plus leaves the selection";
    EXPECT_FALSE(menu()->property("open").toBool()) << "and does not open the menu";
    EXPECT_FALSE(controller()->menuOpen());

    pressMain();
    ASSERT_TRUE(menu()->property("open").toBool());
    controller()->selection()->longPressLecture(QStringLiteral("b"));
    ASSERT_TRUE(controller()->selection()->active());
    // Now both are active, and the open menu comes first: this press closes it and keeps the
    // selection.
    pressMain();
    EXPECT_FALSE(menu()->property("open").toBool()) << "an open menu closes whatever the mode";
    EXPECT_FALSE(controller()->menuOpen());
    EXPECT_TRUE(controller()->selection()->active());
}

// Not a check: draws the open menu for a person to look at when TAVONI_SCREENSHOTS names a folder.
TEST_F(AddMenuUiTest, drawsTheOpenMenu)
{
    const QString folder = qEnvironmentVariable("TAVONI_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "TAVONI_SCREENSHOTS is not set";
    showScreen(true, true, QSize(1280, 800));
    QQuickWindow window;
    window.resize(1280, 800);
    // This sets only the visual parent; scene->root still owns the screen.
    scene->root->setParentItem(window.contentItem());
    window.show();
    // The window has to be exposed before its picture can be grabbed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    pressMain();
    // Keeps the event loop running for 400 ms so the opened menu can be drawn before the grab.
    QTest::qWait(400);
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grabWindow().save(folder + QStringLiteral("/add-menu-open.png")));
    // The screen goes while the local window that shows it still exists.
    scene->root.reset();
}

} // namespace
} // namespace tavoni
