/*
 * Checks how the folder repository keeps its local copy in step with the server. The fixture joins
 * a real local database, a fake signed-in library and a manual clock; tests put folders on the
 * server, in the local copy or in both, then refresh, listen, rename, create or delete and compare
 * the two sides. The fake server's request log shows whether a listen fetched and whether a
 * lecture sync was asked for. Two tests go further up, to the sidebar's shown folder and to the
 * folder list that files the sample lecture.
 */
#include "app/core/list_parse_ledger.h"
#include "app/data/lecture_entity.h"
#include "app/data/local_database.h"
#include "app/models/sample_lecture_id.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/folder_list_provider.h"
#include "app/providers/lecture_list_view.h"
#include "app/services/library/folder_repository.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/sample_lecture_service.h"
#include "platform/state/container.h"
#include "platform/time/clock.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_clock.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_client.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::FakeFolder;
using fakebackend::Reply;
using test::await;

constexpr char foldersRoute[] = "/api/v1/folders";

// Builds a folder as the server sends it, for replies that a test writes by hand. The category is
// null in each of them.
QJsonObject folderJson(const FakeFolder &folder)
{
    return { { "id", QString::fromStdString(folder.id) }, { "name", QString::fromStdString(folder.name) },
        { "category_id", QJsonValue::Null }, { "sort_order", folder.sortOrder }, { "is_default", folder.isDefault },
        { "updated_at", QString::fromStdString(folder.updatedAt) } };
}

// Turns a future into a task, the form await is given in these tests. The future is taken by
// value, so the coroutine frame keeps it alive while it waits.
QCoro::Task<QList<Folder>> answerOf(async::Future<QList<Folder>> refresh)
{
    co_return co_await refresh;
}

std::string foldersReply(const QJsonArray &items)
{
    return QJsonDocument(QJsonObject { { "folders", items } }).toJson(QJsonDocument::Compact).toStdString();
}

// The folder repository over the real local database in a fresh data root, against the fake library, signed in as
// the demo account. The clock moves only when told.
class FolderRepositoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock and the data root are put in place before the database is initialized, so that
        // it opens in this test's own folder.
        time::setClock(&clock);
        LocalDatabase::replaceForTests();
        qputenv("TAVONI_DATA_DIR", dir.filePath(QStringLiteral("documents")).toUtf8());
        await(LocalDatabase::initialize(preferences));
        server = std::make_unique<test::SignedInLibrary>();
        lectures = std::make_unique<LectureRepository>(*server->api, ledger);
        repository = std::make_unique<FolderRepository>(*server->api, ledger, *lectures);
    }

    void TearDown() override
    {
        // Torn down against the order of building: the repository was built on the lecture
        // repository, and both on the server's api. The clock goes last, so no global pointer to
        // the fixture's clock remains.
        repository.reset();
        lectures.reset();
        server.reset();
        LocalDatabase::replaceForTests();
        qunsetenv("TAVONI_DATA_DIR");
        time::setClock(nullptr);
    }

    // Puts a folder on the server only. Its update time is the one the rename test sends as the
    // state it knows.
    std::string addFolder(const char *id, const char *name, bool isDefault = false)
    {
        return server->library.addFolder(server->user, { id, name, isDefault, 0, "2026-01-05T10:00:00Z" });
    }

    // Writes a folder straight into the local copy, without the repository or the server taking
    // part.
    void storeFolder(const char *id, const char *name, bool isDefault = false)
    {
        Folder folder { QString::fromUtf8(id), QString::fromUtf8(name), std::nullopt, 0, isDefault,
            QStringLiteral("2026-01-05T10:00:00Z") };
        FolderEntity row = folder.toEntity();
        db::Database &database = LocalDatabase::instance();
        database.writeTxn([&](db::WriteTxn &txn) { database.collection<FolderEntity>().put(txn, row); });
    }

    void storeLecture(const QString &serverId, std::optional<QString> folderId)
    {
        LectureEntity row;
        row.serverId = serverId;
        row.title = serverId;
        row.createdAt = clock.now();
        row.status = QStringLiteral("completed");
        row.folderId = std::move(folderId);
        db::Database &database = LocalDatabase::instance();
        database.writeTxn([&](db::WriteTxn &txn) { database.collection<LectureEntity>().put(txn, row); });
    }

    // The lecture must have been stored before, because the result of findFirst is dereferenced
    // without a check.
    std::optional<QString> folderOfLecture(const QString &serverId) const
    {
        return LocalDatabase::instance()
            .collection<LectureEntity>()
            .query()
            .where(LectureQueries::serverIdEqualTo(serverId))
            .findFirst()
            ->folderId;
    }

    QStringList localNames() const
    {
        QStringList names;
        for (const Folder &folder : repository->readLocal())
            names.append(folder.name);
        return names;
    }

    // Counts fetches since the request log was last cleared, so a test clears the log just before
    // the action it measures.
    int folderFetches() const { return int(server->backend.requestsTo("GET", foldersRoute).size()); }

    /// The first `wanted` lists of one listen, in the order they came, and any that came soon after.
    QList<QStringList> listen(int wanted = 2)
    {
        QList<QStringList> lists;
        int failures = 0;
        // The watch gets no parent and is deleted below. The signals are connected before start(),
        // so the first list cannot be missed.
        FolderWatch *watch = repository->watchAll(nullptr);
        QObject::connect(watch, &FolderWatch::listed, [&](const QList<Folder> &folders) {
            QStringList names;
            for (const Folder &folder : folders)
                names.append(folder.name);
            lists.append(names);
        });
        QObject::connect(watch, &FolderWatch::failed, [&](std::exception_ptr) { ++failures; });
        watch->start();
        // A failure counts towards the number waited for, so a failing listen ends here instead of
        // using up the five seconds. Running out of time is not reported; callers check what they
        // got.
        test::spinUntil([&] { return lists.size() + failures >= wanted; }, 5s);
        // Lets a background refresh reach the server.
        test::spinUntil([] { return false; }, 300ms);
        // The connected lambdas refer to lists and failures on this stack frame, so the watch has
        // to go before the function returns.
        delete watch;
        EXPECT_EQ(failures, 0);
        return lists;
    }

    time::ManualClock clock;
    QTemporaryDir dir;
    prefs::MemoryPreferences preferences;
    std::unique_ptr<test::SignedInLibrary> server;
    ListParseLedger ledger;
    /// A lecture sync asks the server for the task list.
    int lectureSyncs() const { return int(server->backend.requestsTo("GET", "/api/v1/tasks").size()); }
    std::unique_ptr<LectureRepository> lectures;
    std::unique_ptr<FolderRepository> repository;
};

TEST_F(FolderRepositoryTest, aCompleteAnswerReplacesTheCopyAndAPartlyUnreadableOneRemovesOnlyWhatItConfirms)
{
    // The id can be read but the name is a number, so the item does not make a folder.
    const QJsonObject unreadable { { "id", "f2" }, { "name", 7 } };
    const struct
    {
        const char *name;
        QJsonArray items;
        QStringList local;
        int dropped;
        bool staysStale;
    } cases[] = {
        { "complete",
            { folderJson({ "f1", "새 이름", false, 1, "2026-02-01T00:00:00Z" }),
                folderJson({ "f3", "새 폴더", false, 2, "2026-02-01T00:00:00Z" }) },
            { "새 이름", "새 폴더" }, 0, false },
        // The unreadable f2 and the unlisted f-gone stay, since the answer cannot prove them gone.
        { "partly unreadable",
            { folderJson({ "f1", "새 이름", false, 1, "2026-02-01T00:00:00Z" }), unreadable,
                folderJson({ "f3", "새 폴더", false, 2, "2026-02-01T00:00:00Z" }) },
            { "둘째", "없어진 폴더", "새 이름", "새 폴더" }, 1, true },
        { "all unreadable", { unreadable, QJsonObject { { "name", "이름만" } } }, { "옛 이름", "둘째", "없어진 폴더" },
            2, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db::Database &database = LocalDatabase::instance();
        // The cases share one repository, so rows, cache and drop counts are all reset before
        // each.
        database.writeTxn([&](db::WriteTxn &txn) { database.collection<FolderEntity>().clear(txn); });
        storeFolder("f1", "옛 이름");
        storeFolder("f2", "둘째");
        storeFolder("f-gone", "없어진 폴더");
        repository->resetCache();
        ledger.reset();
        server->backend.on("GET", foldersRoute, Reply::json(200, foldersReply(c.items)));

        async::Future<QList<Folder>> refresh = repository->refreshFromServer();
        await(answerOf(refresh));
        // The expected order follows the sort order: f2 and f-gone were stored with 0 and come
        // before f1 and f3, which the answer gives 1 and 2.
        EXPECT_EQ(localNames(), c.local);
        EXPECT_EQ(ledger.droppedFor(ListParseSite::folders), c.dropped);

        // A copy only partly confirmed makes the next listen ask again.
        server->backend.clearLog();
        listen();
        EXPECT_EQ(folderFetches(), c.staysStale ? 1 : 0);
    }
}

TEST_F(FolderRepositoryTest, aListenRefreshesACopyOlderThanFiveMinutesOnTheMonotonicClock)
{
    addFolder("f1", "서버 이름");
    storeFolder("f1", "옛 이름");
    async::Future<QList<Folder>> first = repository->refreshFromServer();
    await(answerOf(first));
    // Adding the same id again replaces the folder on the server. The local copy still has the
    // earlier name, so the new one can only show up through another fetch.
    server->library.addFolder(server->user, { "f1", "바뀐 이름", false, 0, "2026-01-06T10:00:00Z" });

    // Every case is measured from the one refresh above. An age of exactly 300 s is still fresh
    // and 301 s is not, whichever way the wall clock has been moved.
    const struct
    {
        const char *name;
        std::chrono::seconds monotonic;
        std::chrono::hours wall;
        bool fetches;
    } cases[] = {
        { "299 s", 299s, 0h, false },
        { "exactly 300 s", 300s, 0h, false },
        { "wall clock a day ahead", 10s, 24h, false },
        { "301 s with the wall clock set back a day", 301s, -24h, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        time::ManualClock moved;
        moved.advance(c.monotonic);
        // Shifts only the wall clock, from where the advance left it. In the third case the copy
        // is then 10 s old by the monotonic clock and over a day old by the wall clock, and must
        // count as fresh.
        moved.setNow(moved.now() + c.wall);
        time::setClock(&moved);
        server->backend.clearLog();
        // A background refresh writes, and the listen lists a third time.
        const QList<QStringList> lists = listen(c.fetches ? 3 : 2);
        // The clock in use is a pointer to a local of this pass, so the fixture's clock goes back
        // before that local dies.
        time::setClock(&clock);
        EXPECT_EQ(folderFetches(), c.fetches ? 1 : 0);
        ASSERT_FALSE(lists.isEmpty());
        // Even a stale copy is listed first, before the fetched names arrive.
        EXPECT_EQ(lists.first(), QStringList({ "서버 이름" }));
        EXPECT_EQ(lists.last(), QStringList({ c.fetches ? "바뀐 이름" : "서버 이름" }));
        // A fetch renews the copy, so a case after it would no longer be measured from the first
        // refresh. The fetching case therefore has to be the last.
        if (c.fetches)
            break;
    }
}

TEST_F(FolderRepositoryTest, aFirstListenOfAnEmptyCopyListsTheFetchedFoldersAndAgainOnceSettled)
{
    addFolder("f-default", "강의함", true);
    addFolder("f1", "물리학");
    const QList<QStringList> lists = listen();
    // Both lists are indexed below, so the test stops here if one is missing.
    ASSERT_GE(lists.size(), 2);
    EXPECT_EQ(lists[0], QStringList({ "강의함", "물리학" }));
    EXPECT_EQ(lists[1], lists[0]);
    // The second list comes from settling and not from a second fetch.
    EXPECT_EQ(folderFetches(), 1);
}

TEST_F(FolderRepositoryTest, aRenameDuringARefreshKeepsTheNewName)
{
    addFolder("f1", "옛 이름");
    storeFolder("f1", "옛 이름");
    // The list is read when the request arrives and answered a little later, so the rename lands in between.
    server->backend.on("GET", foldersRoute, [this](const fakebackend::RecordedRequest &) {
        QJsonArray items;
        // The reply is put together on arrival, with the old name, and only its sending is delayed
        // by 400 ms.
        for (const FakeFolder &folder : server->library.folders(server->user))
            items.append(folderJson(folder));
        Reply reply = Reply::json(200, foldersReply(items));
        reply.delay = 400ms;
        return reply;
    });
    async::Future<QList<Folder>> refresh = repository->refreshFromServer();
    // The rename may start only after the request has arrived; otherwise the reply would already
    // hold the new name and the test would prove nothing.
    ASSERT_TRUE(test::spinUntil([&] { return folderFetches() == 1; }));

    // The spaces around the name are trimmed, so "  새 이름 " is stored as "새 이름". The last argument
    // is the update time the local copy holds.
    await(
        repository->rename(QStringLiteral("f1"), QStringLiteral("  새 이름 "), QStringLiteral("2026-01-05T10:00:00Z")));
    EXPECT_EQ(localNames(), QStringList({ "새 이름" }));
    // The late reply still carries the old name, yet neither the local copy nor the refresh's own
    // answer may fall back to it.
    const QList<Folder> answered = await(answerOf(refresh));

    EXPECT_EQ(localNames(), QStringList({ "새 이름" }));
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(answered.first().name, QStringLiteral("새 이름"));
    // The rename also takes over a new update time; keeping the old one would leave the copy with
    // a time the server has moved past.
    EXPECT_NE(repository->readLocal().first().updatedAt, QStringLiteral("2026-01-05T10:00:00Z"));
}

TEST_F(FolderRepositoryTest, deletingTheShownFolderMovesItsLecturesToTheDefaultFolderAndShowsAllLectures)
{
    // Declared before the container, because the sidebar notifier made inside it refers to this
    // relay.
    AuthStateRelay auth;
    auth.set(AuthPhase::authenticated, QString::fromStdString(server->user));
    state::Container container(state::Overrides().with(
        sidebarViewProvider, [&](state::Ref &ref) { return new SidebarViewNotifier(ref, auth); }));
    SidebarViewNotifier *sidebar = container.read(sidebarViewProvider);

    const struct
    {
        const char *name;
        const char *shown;
        const char *shownAfter;
    } cases[] = {
        { "the shown folder", "f1", "all" },
        { "another folder than the shown one", "f2", "f2" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The pass before deleted f1 on the server and locally, so the folders are added and
        // fetched again.
        addFolder("f-default", "강의함", true);
        addFolder("f1", "물리학");
        addFolder("f2", "화학");
        async::Future<QList<Folder>> refresh = repository->refreshFromServer();
        await(answerOf(refresh));
        storeLecture(QStringLiteral("L1"), QStringLiteral("f1"));
        storeLecture(QStringLiteral("L2"), QStringLiteral("f1"));
        storeLecture(QStringLiteral("L3"), QStringLiteral("f2"));
        sidebar->set(QString::fromUtf8(c.shown));

        // The free function deletes through the repository and then settles the sidebar: "f1"
        // becomes "all" when it was shown, while "f2" stays.
        await(deleteFolder(*repository, sidebar, QStringLiteral("f1")));

        EXPECT_EQ(folderOfLecture(QStringLiteral("L1")), QStringLiteral("f-default"));
        EXPECT_EQ(folderOfLecture(QStringLiteral("L2")), QStringLiteral("f-default"));
        EXPECT_EQ(folderOfLecture(QStringLiteral("L3")), QStringLiteral("f2"));
        EXPECT_EQ(localNames(), QStringList({ "강의함", "화학" }));
        EXPECT_EQ(sidebar->view(), QString::fromUtf8(c.shownAfter));
        // With a default folder in the local copy the lectures are moved locally, and no lecture
        // sync is needed.
        EXPECT_EQ(lectureSyncs(), 0);
        db::Database &database = LocalDatabase::instance();
        database.writeTxn([&](db::WriteTxn &txn) { database.collection<LectureEntity>().clear(txn); });
    }
}

TEST_F(FolderRepositoryTest, aFailedDeleteChangesNothingAndAMissingDefaultFolderAsksForALectureSync)
{
    addFolder("f1", "물리학");
    async::Future<QList<Folder>> refresh = repository->refreshFromServer();
    await(answerOf(refresh));
    storeLecture(QStringLiteral("L1"), QStringLiteral("f1"));

    // Only the next DELETE fails, so the same call further down goes through.
    server->library.failNext("DELETE", "/api/v1/folders/:folderId", 500);
    EXPECT_ANY_THROW(await(repository->deleteFolder(QStringLiteral("f1"))));
    EXPECT_EQ(localNames(), QStringList({ "물리학" }));
    EXPECT_EQ(folderOfLecture(QStringLiteral("L1")), QStringLiteral("f1"));

    await(repository->deleteFolder(QStringLiteral("f1")));
    EXPECT_EQ(localNames(), QStringList());
    // No default folder is known, so the lecture keeps the id of the deleted folder and a sync is
    // asked for to settle where it belongs. The count of one also shows that the failed delete
    // asked for none.
    EXPECT_EQ(folderOfLecture(QStringLiteral("L1")), QStringLiteral("f1"));
    EXPECT_EQ(lectureSyncs(), 1);
}

TEST_F(FolderRepositoryTest, aCreateWhoseAnswerIsNoFolderAnswersNoneWhileTheListStillShowsIt)
{
    // The server does create the folder, but its answer has no name and cannot be read as one.
    server->backend.on("POST", foldersRoute, [this](const fakebackend::RecordedRequest &) {
        addFolder("f9", "새 폴더");
        return Reply::json(200, R"({"id":"f9"})");
    });
    // An unreadable answer is no error: the caller gets no folder, and the local list is still
    // brought up to date.
    EXPECT_EQ(await(repository->create(QStringLiteral("새 폴더"))), std::nullopt);
    EXPECT_EQ(localNames(), QStringList({ "새 폴더" }));
}

TEST_F(FolderRepositoryTest, theFolderListFilesTheSampleLectureIntoTheDefaultFolderOnlyWhenItIsInNone)
{
    // An empty string is a set value, unlike nullopt, but both count as being in no folder.
    const struct
    {
        const char *name;
        std::optional<QString> sampleFolder;
        std::optional<QString> after;
    } cases[] = {
        { "sample in no folder", std::nullopt, QStringLiteral("f-default") },
        { "sample with an empty folder", QString(), QStringLiteral("f-default") },
        { "sample already filed", QStringLiteral("f1"), QStringLiteral("f1") },
    };
    addFolder("f1", "물리학");
    addFolder("f-default", "강의함", true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db::Database &database = LocalDatabase::instance();
        database.writeTxn([&](db::WriteTxn &txn) { database.collection<LectureEntity>().clear(txn); });
        storeLecture(kSampleLectureId, c.sampleFolder);
        // The container only borrows the repository, which the fixture owns and uses again in the
        // next pass. A new container per case makes the folder list start over.
        state::Container container(state::Overrides().with(folderRepositoryProvider,
            [this](state::Ref &) { return state::Service<FolderRepository>::borrowing(repository.get()); }));
        auto listener = container.listen(folderListProvider);
        FolderListNotifier *list = container.read(folderListProvider);
        ASSERT_TRUE(test::spinUntil([&] { return list->hasValue(); }));
        EXPECT_EQ(list->folders().size(), 2);
        // Nothing is awaited in between, so the filing has to be done by the time the list has its
        // value.
        EXPECT_EQ(folderOfLecture(kSampleLectureId), c.after);
    }
    EXPECT_FALSE(SampleLectureService::attachToDefaultFolder(QString()));
    db::Database &database = LocalDatabase::instance();
    database.writeTxn([&](db::WriteTxn &txn) { database.collection<LectureEntity>().clear(txn); });
    // The sample lecture's row has just been cleared, so there is nothing to file and the answer
    // is false.
    EXPECT_FALSE(SampleLectureService::attachToDefaultFolder(QStringLiteral("f-default")));
}

} // namespace
} // namespace tavoni
