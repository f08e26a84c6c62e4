#include "app/core/account_boundary.h"
#include "app/core/list_parse_ledger.h"
#include "app/services/library/lecture_repository.h"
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
        setAccountBoundary(&boundary);
        server = std::make_unique<test::SignedInLibrary>();
    }

    void TearDown() override
    {
        scene.reset();
        server.reset();
        setAccountBoundary(nullptr);
        test::LocalDatabaseTest::TearDown();
    }

    ManualAccountBoundary boundary;
    ListParseLedger ledger;
    std::unique_ptr<test::SignedInLibrary> server;
    std::unique_ptr<test::QmlScene> scene;
};

TEST_F(DashboardPageUiTest, ShowingThePageRefreshesOnceAndListsTheLectures)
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
    scene = std::make_unique<test::QmlScene>(state::Overrides().with(
        lectureRepositoryProvider, [this](state::Ref &) { return new LectureRepository(*server->api, ledger); }));

    ASSERT_TRUE(scene->load("DashboardPage { objectName: \"page\"; route: null }", QSize(1280, 800)));
    QQuickItem *list = scene->find("lectureList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(test::spinUntil([&] { return list->property("count").toInt() == 2; }));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(server->library.requestCount("GET", "/api/v1/tasks"), 1);
}

TEST_F(DashboardPageUiTest, AnEmptyLibraryShowsTheEmptyStateInsteadOfTheList)
{
    scene = std::make_unique<test::QmlScene>(state::Overrides().with(
        lectureRepositoryProvider, [this](state::Ref &) { return new LectureRepository(*server->api, ledger); }));

    ASSERT_TRUE(scene->load("DashboardPage { objectName: \"page\"; route: null }", QSize(1280, 800)));
    QObject *model = scene->find<QObject>("lectureListModel");
    ASSERT_TRUE(model);
    ASSERT_TRUE(test::spinUntil([&] { return !model->property("refreshing").toBool(); }));
    test::drainEvents();
    EXPECT_FALSE(scene->find("lectureList")->isVisible());
    EXPECT_TRUE(scene->find("lectureEmptyState")->isVisible());
}

} // namespace
} // namespace tavoni
