#include "app/core/account_boundary.h"
#include "app/core/list_parse_ledger.h"
#include "app/data/lecture_entity.h"
#include "app/services/library/lecture_repository.h"
#include "app/views/dashboard/lecture_list_model.h"
#include "platform/async/spawn.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavoni {
namespace {

using fakebackend::FakeTask;

struct ShownRow
{
    QString title;
    QString detailText;

    friend bool operator==(const ShownRow &, const ShownRow &) = default;
    friend std::ostream &operator<<(std::ostream &out, const ShownRow &row)
    {
        return out << row.title.toStdString() << " | " << row.detailText.toStdString();
    }
};

FakeTask task(const char *title, const char *status, int durationSeconds)
{
    FakeTask made;
    made.title = title;
    made.filename = "lecture.m4a";
    made.status = status;
    made.progress = QByteArray(status) == "completed" ? 1 : 0.4;
    made.createdAt = "2026-03-07T00:00:00Z";
    made.durationSeconds = durationSeconds;
    return made;
}

// The dashboard's rows over a real repository, the local database and the fake backend signed in as the demo account.
class LectureListModelTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        test::LocalDatabaseTest::SetUp();
        initialized();
        setAccountBoundary(&boundary);
        async::setErrorSink([this](const QString &tag, const QString &message) { errors << tag + message; });
        server = std::make_unique<test::SignedInLibrary>();
        repository = std::make_unique<LectureRepository>(*server->api, ledger);
    }

    void TearDown() override
    {
        model.reset();
        repository.reset();
        server.reset();
        async::setErrorSink({});
        setAccountBoundary(nullptr);
        test::LocalDatabaseTest::TearDown();
    }

    void show()
    {
        model = std::make_unique<LectureListModel>();
        model->setRepository(repository.get());
        model->refresh();
        ASSERT_TRUE(test::spinUntil([&] { return !model->refreshing(); }));
        test::drainEvents();
    }

    QList<ShownRow> rows() const
    {
        QList<ShownRow> shown;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex at = model->index(row);
            shown.append({ at.data(LectureListModel::TitleRole).toString(),
                at.data(LectureListModel::DetailTextRole).toString() });
        }
        return shown;
    }

    int listRequests() const { return server->library.requestCount("GET", "/api/v1/tasks"); }

    ManualAccountBoundary boundary;
    ListParseLedger ledger;
    std::unique_ptr<test::SignedInLibrary> server;
    std::unique_ptr<LectureRepository> repository;
    std::unique_ptr<LectureListModel> model;
    QStringList errors;
};

TEST_F(LectureListModelTest, ShowingThePageLoadsTheServersLecturesAsRowsAndFollowsLaterChanges)
{
    server->library.addTask(server->user, task("세포 분열", "completed", 3725));
    server->library.addTask(server->user, task("광합성", "processing", 95));
    FakeTask book = task("생물학 교재", "completed", 0);
    book.sourceType = "pdf";
    book.pageCount = 12;
    server->library.addTask(server->user, book);

    show();

    EXPECT_EQ(listRequests(), 1);
    EXPECT_TRUE(model->refreshError().isEmpty());
    QList<ShownRow> shown = rows();
    std::sort(shown.begin(), shown.end(), [](const ShownRow &a, const ShownRow &b) { return a.title < b.title; });
    // A completed lecture has no status label; a book counts pages; progress is the server's while processing.
    EXPECT_EQ(shown,
        (QList<ShownRow> {
            { QStringLiteral("광합성"), QStringLiteral("정리중 40% · 01:35") },
            { QStringLiteral("생물학 교재"), QStringLiteral("12쪽") },
            { QStringLiteral("세포 분열"), QStringLiteral("1:02:05") },
        }));

    // A lecture written to the device later shows without another request.
    LectureEntity added;
    added.serverId = QStringLiteral("added-later");
    added.title = QStringLiteral("나중에 온 강의");
    added.createdAt = time::Instant::fromSeconds(1700000000);
    added.status = QStringLiteral("queued");
    stored(added);
    ASSERT_TRUE(test::spinUntil([&] { return model->count() == 4; }));
    EXPECT_EQ(listRequests(), 1);
}

TEST_F(LectureListModelTest, AFailedFirstLoadSaysSoAndTheNextSuccessfulOneClearsIt)
{
    server->library.addTask(server->user, task("세포 분열", "completed", 60));
    server->library.failNext("GET", "/api/v1/tasks", 400);

    show();

    EXPECT_EQ(model->refreshError(), LectureListModel::refreshFailedMessage);
    EXPECT_EQ(model->count(), 0);
    EXPECT_FALSE(errors.isEmpty());

    model->refresh();
    ASSERT_TRUE(test::spinUntil([&] { return !model->refreshing() && model->count() == 1; }));
    EXPECT_TRUE(model->refreshError().isEmpty());
}

TEST_F(LectureListModelTest, WithoutARepositoryThereAreNoRowsAndRefreshDoesNothing)
{
    show();
    model->setRepository(nullptr);
    model->refresh();
    EXPECT_EQ(model->count(), 0);
    EXPECT_FALSE(model->refreshing());
}

} // namespace
} // namespace tavoni
