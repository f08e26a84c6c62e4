/*
 * Runs the dashboard page against a real lecture repository, so a lecture travels from the fake
 * backend through the local database into the list on screen. Each test fills the fake library
 * first and then calls `showPage`, which signs the user in, builds the scene with its provider
 * overrides and loads the page. After that the tests only spin the event loop and look at the
 * items and at the number of requests the backend counted. The scene borrows the server, the
 * ledger and the sign-in from the fixture, so it has to go first.
 */
#include "app/core/account_boundary.h"
#include "app/core/list_parse_ledger.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/lecture_list_view.h"
#include "app/services/library/lecture_repository.h"
#include "platform/async/spawn.h"
#include "platform/async/timers.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/support/event_loop.h"
#include "tests/support/qml_scene.h"

#include <gtest/gtest.h>

#include <QQuickItem>

namespace tavoni {
namespace {

// The dashboard page offscreen, served a repository over the local database and the fake backend.
class DashboardPageUiTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        test::LocalDatabaseTest::SetUp();
        initialized();
        // The boundary is registered through a global pointer to a member of this fixture, so
        // `TearDown` has to take it back before the fixture is destroyed.
        setAccountBoundary(&boundary);
        server = std::make_unique<test::SignedInLibrary>();
    }

    void TearDown() override
    {
        // The repository made inside the scene holds a reference to `server->api`, so the scene
        // goes before the server.
        scene.reset();
        server.reset();
        setAccountBoundary(nullptr);
        test::LocalDatabaseTest::TearDown();
    }

    /// The page over a lecture list of the stored lectures that refreshes them once, as the app's list does.
    void showPage()
    {
        // Signing in comes before the scene is built, so the notifiers that take `auth` find an
        // authenticated user from their first read.
        auth.set(AuthPhase::authenticated, QString::fromStdString(server->user));
        scene = std::make_unique<test::QmlScene>(
            state::Overrides()
                .with(lectureRepositoryProvider,
                    [this](state::Ref &) { return new LectureRepository(*server->api, ledger); })
                .with(sidebarViewProvider, [this](state::Ref &ref) { return new SidebarViewNotifier(ref, auth); })
                .with(lectureSearchProvider,
                    [this](state::Ref &ref) {
                        return new LectureSearchNotifier(ref, auth, *ref.watch(sidebarViewProvider));
                    })
                .with(lectureListProvider, [](state::Ref &ref) {
                    // The three callbacks below capture this plain pointer, which stays usable
                    // only while the scene's container keeps the repository.
                    LectureRepository *lectures = ref.watch(lectureRepositoryProvider);
                    const ChangeSource stored = [lectures](QObject *context, std::function<void()> changed, auto) {
                        async::spawn(lectures->watchLocalChanges(context, changed), QStringLiteral("[Test] "));
                    };
                    // Reading answers from the stored lectures alone, while refreshing is the step
                    // that may reach the backend.
                    return new LectureListNotifier(
                        { stored }, async::timers(),
                        [lectures]() -> QCoro::Task<QList<Lecture>> { co_return lectures->readLocal(); },
                        [lectures]() -> QCoro::Task<void> {
                            // Whether anything was fetched is dropped, because the refresh
                            // callback returns a task without a value.
                            QCoro::Task<bool> fresh = lectures->ensureFresh();
                            co_await std::move(fresh);
                        });
                }));
        ASSERT_TRUE(scene->load("DashboardPage { objectName: \"page\"; route: null }", QSize(1280, 800)));
    }

    ManualAuthStateSource auth;
    ManualAccountBoundary boundary;
    ListParseLedger ledger;
    std::unique_ptr<test::SignedInLibrary> server;
    std::unique_ptr<test::QmlScene> scene;
};

TEST_F(DashboardPageUiTest, ShowingThePageListsTheLecturesItsListRefreshedOnce)
{
    for (const char *title : { "세포 분열", "광합성" }) {
        fakebackend::FakeTask task;
        task.title = title;
        task.filename = "lecture.m4a";
        task.status = "completed";
        task.progress = 1;
        task.createdAt = "2026-03-07T00:00:00Z";
        task.durationSeconds = 600;
        server->library.addTask(server->user, task);
    }
    showPage();
    QQuickItem *list = scene->find("lectureList");
    ASSERT_TRUE(list);
    // The list fills asynchronously after loading, so the count is awaited rather than read once.
    ASSERT_TRUE(test::spinUntil([&] { return list->property("count").toInt() == 2; }));
    EXPECT_TRUE(list->isVisible());
    // Exactly one request shows that storing the fetched lectures, which changes the local data,
    // doesn't set off another fetch.
    EXPECT_EQ(server->library.requestCount("GET", "/api/v1/tasks"), 1);
}

TEST_F(DashboardPageUiTest, AnEmptyLibraryShowsTheEmptyStateInsteadOfTheList)
{
    showPage();
    // An empty list looks the same before and after the refresh, so the test waits for the request
    // itself. Draining the events then lets work already queued run before visibility is checked.
    ASSERT_TRUE(test::spinUntil([&] { return server->library.requestCount("GET", "/api/v1/tasks") == 1; }));
    test::drainEvents();
    EXPECT_FALSE(scene->find("lectureList")->isVisible());
    EXPECT_TRUE(scene->find("lectureEmptyState")->isVisible());
}

} // namespace
} // namespace tavoni
