/*
 * Runs an initial library sync against a fake server and checks the local database, the
 * preferences and the requests sent. A run fetches a page, writes its lectures and results, stores
 * the next cursor under the account's key and repeats; at the end it drops the cursor, marks the
 * account done and posts a session report. Several tests break that chain by a refusal, faulty
 * paging or a sign-out, and some then run again to see where it resumes. Progress changes and a
 * shared journal of neighbour calls let an interruption be timed to a page.
 */
#include "app/core/account_boundary.h"
#include "app/core/format_error.h"
#include "app/core/list_parse_ledger.h"
#include "app/data/category_entity.h"
#include "app/data/folder_entity.h"
#include "app/data/lecture_entity.h"
#include "app/data/lecture_result_entity.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/sync_service.h"
#include "app/services/session/device_owner.h"
#include "app/services/session/purged_lectures.h"
#include "platform/time/iso8601.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_neighbours.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <set>

namespace tavoni {
namespace {

using fakebackend::FakeCategory;
using fakebackend::FakeFolder;
using fakebackend::FakeResult;
using fakebackend::FakeTask;
using test::await;

const char *const syncRoute = "/api/v1/sync/initial";
const char *const sessionRoute = "/api/v1/metrics/device-session";

FakeFolder folderNamed(const char *id, const char *name)
{
    FakeFolder folder;
    folder.id = id;
    folder.name = name;
    return folder;
}

FakeCategory categoryNamed(const char *id, const char *name)
{
    FakeCategory category;
    category.id = id;
    category.name = name;
    return category;
}

/// A queue whose reading the test sets, counting how often it is read.
class FakeSyncQueue final : public SyncQueueSnapshot
{
public:
    QList<QueuedEdit> queued;
    int reads = 0;

    // QCoro tasks start when called, so the count rises at the call itself. The caller gets a copy
    // of the list as it stood then.
    QCoro::Task<QList<QueuedEdit>> pendingEdits() override
    {
        ++reads;
        co_return queued;
    }
};

/// Keeps every snapshot it is handed.
class RecordingStudyChecks final : public SyncStudyCheckWriter
{
public:
    // Keyed by lecture id, so `keys()` comes out sorted and a second snapshot for one lecture
    // would replace the first.
    QMap<QString, StudyCheckValue> applied;

    // Accepts whatever it is given and leaves the database and transaction alone, so a lecture
    // missing from `applied` was held back before it reached the writer.
    bool applyServerSnapshotInOpenTxn(
        db::Database &, db::WriteTxn &, const QString &lectureId, const StudyCheckValue &value) override
    {
        applied.insert(lectureId, value);
        return true;
    }
};

// The initial sync over the real local database and lecture repository, against the fake library; quizzes, study
// checks and the queue are recording fakes.
class SyncServiceTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        setAccountBoundary(&boundary);
        boundary.setAccountId(user);
        // Lists the lectures whose results are written, in order, so a second write of one result
        // shows as a repeated id.
        QObject::connect(&lectures, &LectureRepository::resultWrites, [this](const QString &id) { announced << id; });
    }

    void TearDown() override
    {
        // The boundary is a member of this fixture, so the pointer set in SetUp is withdrawn
        // before the object is destroyed.
        setAccountBoundary(nullptr);
        LocalDatabaseTest::TearDown();
    }

    /// Lectures "<prefix>1" … "<prefix>n" on the server, completed with a result.
    void givenServerLectures(int count, const char *prefix = "L")
    {
        // Ids count from 1 for each prefix, so calls with different prefixes add lectures without
        // overlapping. The tasks carry a result, which gives one result row and one announcement
        // for each newly stored lecture.
        for (int i = 1; i <= count; ++i) {
            FakeTask task;
            task.id = prefix + std::to_string(i);
            task.title = "세포 분열 " + std::to_string(i);
            task.status = "completed";
            task.createdAt = "2026-03-07T00:00:00Z";
            task.result = FakeResult {};
            server.library.addTask(server.user, task);
        }
    }

    // Opens the boundary and then clears the id, so a run that is suspended meets both changes
    // when it continues.
    void signOut()
    {
        boundary.openBoundary();
        boundary.setAccountId(std::nullopt);
    }
    void signInAgain() { boundary.setAccountId(user); }

    // Both keys end in the account id, so one account's progress does not count for another. A
    // stored cursor is the page that the next run asks for first.
    std::optional<QString> storedCursor() const { return store.getString(SyncService::kCursorKeyPrefix + user); }
    bool markedDone() const { return store.getBool(SyncService::kDoneKeyPrefix + user).value_or(false); }

    /// The cursor each page request carried ("" for none).
    QStringList requestedCursors() const
    {
        QStringList cursors;
        for (const fakebackend::RecordedRequest &request : server.backend.requestsTo("GET", syncRoute)) {
            const QRegularExpressionMatch match
                = QRegularExpression(QStringLiteral("cursor=([^&]*)")).match(QString::fromStdString(request.query));
            // A request without a cursor still adds an entry, so the length of the list is the
            // number of pages asked for.
            cursors << (match.hasMatch() ? match.captured(1) : QString());
        }
        return cursors;
    }

    QStringList storedLectureIds() const
    {
        QStringList ids;
        // The id is dereferenced unchecked, so the rows that a test stores itself must have one.
        for (const LectureEntity &row : LocalDatabase::instance().collection<LectureEntity>().query().findAll())
            ids << *row.serverId;
        return ids;
    }

    std::vector<QJsonObject> deviceSessions() const
    {
        std::vector<QJsonObject> bodies;
        for (const fakebackend::RecordedRequest &request : server.backend.requestsTo("POST", sessionRoute))
            bodies.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object());
        return bodies;
    }

    /// Calls `act` once, on the first progress of the loading stage with `count` lectures.
    void onceAtCount(int count, std::function<void()> act)
    {
        // The flag is shared because the connected lambda outlives this call, and it drops before
        // `act` runs so that progress caused by `act` cannot trigger it again. The connection
        // stays: a resumed run counts from zero, passes 2 again after its first page of two, and
        // must not be interrupted a second time.
        auto armed = std::make_shared<bool>(true);
        QObject::connect(&sync.progress(), &SyncProgressNotifier::changed, &sync, [this, count, act, armed] {
            const SyncProgress &now = sync.progress().value();
            if (*armed && now.stage == SyncStage::loading && now.count == count) {
                *armed = false;
                act();
            }
        });
    }

    // Declaration order matters: `user` is copied from `server`, and `sync` is given the members
    // above it, so it is built last and destroyed first.
    ManualAccountBoundary boundary;
    test::SignedInLibrary server;
    const QString user = QString::fromStdString(server.user);
    prefs::MemoryPreferences store;
    ListParseLedger ledger;
    LectureRepository lectures { *server.api, ledger };
    test::NeighbourJournal journal;
    test::RecordingQuizzes quizzes { journal };
    test::RecordingStudy study { journal };
    FakeSyncQueue queue;
    RecordingStudyChecks studyChecks;
    QStringList announced;
    SyncService sync { { store, *server.api, lectures, ledger, quizzes, study, queue, studyChecks } };
};

// Pages of two turn six lectures into three requests. The count is announced at 0 before the first
// page and again after each page, which gives 0, 2, 4, 6.
TEST_F(SyncServiceTest, threePagesAreFetchedByTheirCursorsThenTheAccountIsDoneAndNotFetchedAgain)
{
    givenServerLectures(6);
    server.library.setSyncPageSize(2);
    server.library.addFolder(server.user, folderNamed("F1", "전공"));
    server.library.addCategory(server.user, categoryNamed("C1", "1학기"));
    server.library.setRecentAudioIds(server.user, std::vector<std::string> { "L2" });
    QList<int> loadingCounts;
    QObject::connect(&sync.progress(), &SyncProgressNotifier::changed, [&] {
        if (sync.progress().value().stage == SyncStage::loading)
            loadingCounts << sync.progress().value().count;
    });

    await(sync.runIfNeeded(user));

    EXPECT_EQ(requestedCursors(), QStringList({ "", "page-2", "page-4" }));
    EXPECT_EQ(loadingCounts, QList<int>({ 0, 2, 4, 6 }));
    EXPECT_EQ(sync.progress().value().stage, SyncStage::done);
    EXPECT_EQ(sync.progress().value().count, 6);
    EXPECT_EQ(storedLectureIds(), QStringList({ "L1", "L2", "L3", "L4", "L5", "L6" }));
    EXPECT_EQ(count<LectureResultEntity>(), 6);
    EXPECT_TRUE(lectures.getByServerId(QStringLiteral("L3"))->resultDownloaded);
    EXPECT_EQ(count<FolderEntity>(), 1);
    EXPECT_EQ(count<CategoryEntity>(), 1);
    EXPECT_EQ(await(sync.readRecent60dAudioIds()), QStringList({ "L2" }));
    // A finished run leaves no cursor, so it is the done mark that keeps the next run from
    // starting again at the first page.
    EXPECT_EQ(storedCursor(), std::nullopt);
    EXPECT_TRUE(markedDone());
    ASSERT_EQ(deviceSessions().size(), 1u);
    EXPECT_EQ(deviceSessions().at(0).value("lecture_count").toInt(), 6);

    server.backend.clearLog();
    await(sync.runIfNeeded(user));
    EXPECT_TRUE(requestedCursors().isEmpty()) << "a finished account is not downloaded again";
    // These are still the four counts of the first run: the second never entered the loading
    // stage.
    EXPECT_EQ(loadingCounts.size(), 4);
}

// The stored cursor moves on with the pages that were written, so a failure costs just the pages
// still to come. The second run asks for page-2 first, and six announcements without a repeat show
// that the results of L1 and L2 were not written again.
TEST_F(SyncServiceTest, aFailedSecondPageFailsTheRunAndTheNextRunResumesThereWithoutWritingAnythingTwice)
{
    givenServerLectures(6);
    server.library.setSyncPageSize(2);
    // A refusal, which is not retried, for the request after the first page was written.
    onceAtCount(2, [this] { server.library.failNext("GET", syncRoute, 400); });

    EXPECT_ANY_THROW(await(sync.runIfNeeded(user)));

    EXPECT_EQ(sync.progress().value().stage, SyncStage::error);
    EXPECT_FALSE(sync.progress().value().errorOrEmpty().isEmpty());
    EXPECT_EQ(storedCursor(), QStringLiteral("page-2"));
    EXPECT_EQ(storedLectureIds(), QStringList({ "L1", "L2" }));
    EXPECT_TRUE(deviceSessions().empty());
    EXPECT_FALSE(markedDone());

    server.backend.clearLog();
    await(sync.runIfNeeded(user));

    EXPECT_EQ(requestedCursors(), QStringList({ "page-2", "page-4" }));
    EXPECT_EQ(storedLectureIds(), QStringList({ "L1", "L2", "L3", "L4", "L5", "L6" }));
    EXPECT_EQ(announced, QStringList({ "L1", "L2", "L3", "L4", "L5", "L6" })) << "each result is written once";
    EXPECT_EQ(deviceSessions().at(0).value("lecture_count").toInt(), 4) << "the resumed run counts its own pages";
    EXPECT_TRUE(markedDone());
}

// `has_more` holds a string where a boolean is due, while the lecture beside it is readable. Items
// are written before the paging is judged, so L1 and the count of 1 survive the error, but the
// recent ids from the same reply do not get through.
TEST_F(SyncServiceTest, aPageWithUnreadablePagingIsStoredBeforeTheRunFails)
{
    server.backend.on("GET", syncRoute,
        fakebackend::Reply::json(200,
            R"({"lectures":[{"task_id":"L1","meta":{"created_at":"2026-03-07T00:00:00Z"}}],"has_more":"yes",)"
            R"("recent60d_audio_ids":["L1"]})"));

    EXPECT_THROW(await(sync.runIfNeeded(user)), FormatError);

    EXPECT_EQ(storedLectureIds(), QStringList({ "L1" }));
    EXPECT_EQ(sync.progress().value().stage, SyncStage::error);
    EXPECT_EQ(sync.progress().value().count, 1);
    EXPECT_TRUE(await(sync.readRecent60dAudioIds()).isEmpty()) << "nothing of a faulty paging is applied";
    // This needs a stored value: an absent key would give std::nullopt, which does not equal a
    // QString.
    EXPECT_EQ(storedCursor(), QString()) << "the next run starts over from the first page";
    EXPECT_FALSE(markedDone());
}

// The second page is held at a quiz call, after its request and before its lectures are stored,
// and the sign-out falls into that gap. The run must then end without an exception and without
// writing. The cursor stays at page-2, so the run after signing in repeats that page instead of
// skipping it.
TEST_F(SyncServiceTest, aSignOutWhilePageTwoIsWrittenKeepsTheCursorOfPageOneAndLeavesTheProgressIdle)
{
    givenServerLectures(6);
    server.library.setSyncPageSize(2);
    // Set at count 2 so that the first page passes undisturbed and the call that hangs belongs to
    // the second.
    onceAtCount(2, [this] { journal.hanging.insert(QStringLiteral("Quiz.lectureIdsWithWrongAnswers")); });

    QCoro::Task<void> running = sync.runIfNeeded(user);
    // Without this wait the sign-out could come before the second page was requested, which would
    // test another path.
    ASSERT_TRUE(test::spinUntil([this] { return journal.waitingCalls() == 1; }));
    signOut();
    // Cleared before the release so that later quiz calls, including those of the resumed run
    // below, are not held as well.
    journal.hanging.clear();
    journal.releaseHanging();
    await(std::move(running));

    EXPECT_EQ(sync.progress().value().stage, SyncStage::idle);
    EXPECT_EQ(requestedCursors(), QStringList({ "", "page-2" })) << "no page is asked for after the sign-out";
    EXPECT_EQ(storedLectureIds(), QStringList({ "L1", "L2" }));
    EXPECT_EQ(storedCursor(), QStringLiteral("page-2"));
    EXPECT_FALSE(markedDone());
    EXPECT_TRUE(deviceSessions().empty());

    signInAgain();
    server.backend.clearLog();
    await(sync.runIfNeeded(user));
    EXPECT_EQ(requestedCursors(), QStringList({ "page-2", "page-4" }));
    EXPECT_EQ(storedLectureIds().size(), 6);
    EXPECT_TRUE(markedDone());
}

// The local rows share ids with the server's but differ in their texts, so an overwrite would
// show. Lectures, results and folders keep the device's version and missing ones are added, while
// the category takes the server's name.
TEST_F(SyncServiceTest, storedLecturesFoldersAndResultsStayAsTheyAreWhileCategoriesAreReplaced)
{
    givenServerLectures(2);
    server.library.addFolder(server.user, folderNamed("F1", "서버 폴더"));
    server.library.addCategory(server.user, categoryNamed("C1", "새 이름"));
    LectureEntity lecture;
    lecture.serverId = QStringLiteral("L1");
    lecture.title = QStringLiteral("내가 바꾼 제목");
    lecture.createdAt = time::Instant::fromSeconds(1700000000);
    lecture.status = QStringLiteral("completed");
    stored(lecture);
    LectureResultEntity result;
    result.serverId = QStringLiteral("L1");
    result.cachedAt = time::Instant::fromSeconds(1700000000);
    result.scriptSegmentsJson = QStringLiteral(R"({"segments":[{"text":"내 대본"}]})");
    result.sectionsTreeJson = QStringLiteral(R"({"sections":[]})");
    result.detailedMd = QStringLiteral("내 노트");
    stored(result);
    FolderEntity folder;
    folder.serverId = QStringLiteral("F1");
    folder.name = QStringLiteral("내 폴더");
    stored(folder);
    CategoryEntity category;
    category.serverId = QStringLiteral("C1");
    category.name = QStringLiteral("옛 이름");
    category.colorCode = QStringLiteral("gray");
    stored(category);

    await(sync.runIfNeeded(user));

    EXPECT_EQ(lectures.getByServerId(QStringLiteral("L1"))->title, QStringLiteral("내가 바꾼 제목"));
    EXPECT_EQ(lectures.results().getLectureResult(QStringLiteral("L1"))->detailedMd, QStringLiteral("내 노트"));
    EXPECT_EQ(
        *LocalDatabase::instance().collection<FolderEntity>().query().findFirst()->name, QStringLiteral("내 폴더"));
    EXPECT_EQ(count<FolderEntity>(), 1);
    const std::vector<CategoryEntity> categories
        = LocalDatabase::instance().collection<CategoryEntity>().query().findAll();
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(*categories.at(0).name, QStringLiteral("새 이름"));
    EXPECT_EQ(storedLectureIds(), QStringList({ "L1", "L2" }));
    EXPECT_EQ(announced, QStringList({ "L2" })) << "only the new result was written";
    EXPECT_EQ(deviceSessions().at(0).value("lecture_count").toInt(), 2) << "stored lectures still count";
}

// The two lectures have the same content on the server and differ in the purge mark, so whatever
// is absent for purged-1 is absent because of that mark. The mark has to hold back the row, the
// result and the study check alike.
TEST_F(SyncServiceTest, aLecturePurgedOnThisDeviceIsNotBroughtBackWithItsResultOrStudyCheck)
{
    givenServerLectures(1, "kept-");
    givenServerLectures(1, "purged-");
    for (const char *id : { "kept-1", "purged-1" }) {
        FakeTask task = *server.library.task(server.user, id);
        task.studyCheckJson = R"({"checked_indices":[0,2],"updated_at":"2026-03-08T00:00:00Z"})";
        server.library.addTask(server.user, task);
    }
    PurgedLectures::mark(QStringLiteral("purged-1"));

    await(sync.runIfNeeded(user));

    EXPECT_EQ(storedLectureIds(), QStringList({ "kept-1" }));
    EXPECT_EQ(lectures.results().getLectureResult(QStringLiteral("purged-1")), std::nullopt);
    EXPECT_EQ(studyChecks.applied.keys(), QStringList({ "kept-1" }));
    EXPECT_EQ(studyChecks.applied.value(QStringLiteral("kept-1")),
        (StudyCheckValue { { 0, 2 }, time::parseIso(u"2026-03-08T00:00:00Z") }));
}

// The cases sit on either side of the limit, 499 and 500. The last item has a number as its
// task_id and cannot be read: it is dropped and noted in the ledger, yet it counts in the report
// and the progress, so 500 are reported while 499 are stored.
TEST_F(SyncServiceTest, theDeviceSessionReportCountsEveryItemAndNamesAHeavyUserFromFiveHundredLectures)
{
    givenServerLectures(499);
    // Matches the raw body from end to end, because a parsed QJsonObject would lose the order of
    // the keys and an extra key could go unnoticed. The groups are the session start, the load
    // start, the lecture count and the power-user flag.
    const QRegularExpression keyOrder(QString::fromUtf8(
        R"re(^\{"device_id":null,"session_started_at":"([^"]+)","initial_load_started_at":"([^"]+)",)re"
        R"re("initial_load_finished_at":"[^"]+","lecture_count":(\d+),"text_bytes":null,"is_power_user":(true|false)\}$)re"));
    struct Case
    {
        const char *unreadableItem;
        const char *count;
        const char *powerUser;
    };
    // The order counts: the unreadable item stays on the server once added, so the case without it
    // has to go first.
    const Case cases[] = { { nullptr, "499", "false" }, { R"({"task_id":42})", "500", "true" } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        if (c.unreadableItem)
            server.library.addRawSyncLecture(server.user, c.unreadableItem);
        // The round before marked the account done, and without this the next run would send
        // nothing.
        await(sync.clearSyncState());
        server.backend.clearLog();

        await(sync.runIfNeeded(user));

        const auto sent = server.backend.requestsTo("POST", sessionRoute);
        ASSERT_EQ(sent.size(), 1u);
        const QRegularExpressionMatch body = keyOrder.match(QString::fromStdString(sent.at(0).body));
        ASSERT_TRUE(body.hasMatch()) << sent.at(0).body;
        EXPECT_EQ(body.captured(1), body.captured(2)) << "the load starts with the session";
        EXPECT_TRUE(time::parseIso(body.captured(1)));
        EXPECT_EQ(body.captured(3), QString::fromLatin1(c.count));
        EXPECT_EQ(body.captured(4), QString::fromLatin1(c.powerUser));
        EXPECT_EQ(sync.progress().value().count, QString::fromLatin1(c.count).toInt());
    }
    EXPECT_EQ(storedLectureIds().size(), 499);
    EXPECT_EQ(ledger.droppedFor(ListParseSite::initialSyncLectures), 1);
}

// The session report is extra to the sync itself, so a refusal must not become an error of the
// run. Otherwise the account would stay unmarked and its finished download would be repeated.
TEST_F(SyncServiceTest, aFailedDeviceSessionReportStillFinishesTheRun)
{
    givenServerLectures(1);
    server.library.failNext("POST", sessionRoute, 400);

    await(sync.runIfNeeded(user));

    EXPECT_EQ(sync.progress().value().stage, SyncStage::done);
    EXPECT_TRUE(markedDone());
}

// QCoro tasks start at the call, so the first run is under way when the second is asked for. The
// second is awaited first to show that it completes too, without a download of its own.
TEST_F(SyncServiceTest, twoRunsForOneAccountAtOnceMakeOneDownload)
{
    givenServerLectures(3);

    QCoro::Task<void> first = sync.runIfNeeded(user);
    QCoro::Task<void> second = sync.runIfNeeded(user);
    await(std::move(second));
    await(std::move(first));

    EXPECT_EQ(requestedCursors().size(), 1);
    EXPECT_EQ(deviceSessions().size(), 1u);
    EXPECT_EQ(storedLectureIds().size(), 3);
}

// The legacy keys name no account, so they count only when the device owner is the account being
// synced. For the owner a done mark means no request at all, and a cursor of page-2 resumes at the
// second of two pages. For another owner both are ignored and the load starts at the first page.
// Removing the keys in each case keeps a later run from picking them up.
TEST_F(SyncServiceTest, theEarlierVersionsKeysPassOnlyToTheDeviceOwnerAndAreAlwaysRemoved)
{
    givenServerLectures(4);
    server.library.setSyncPageSize(2);
    struct Case
    {
        const char *owner;
        std::optional<bool> done;
        std::optional<QString> cursor;
        QStringList expectedCursors;
    };
    const Case cases[] = {
        { "user", true, std::nullopt, {} },
        { "user", std::nullopt, QStringLiteral("page-2"), { "page-2" } },
        { "someone-else", true, QStringLiteral("page-2"), { "", "page-2" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.owner);
        await(sync.clearSyncState());
        // The word "user" in the table stands for the fixture's account id; another word is stored
        // as it is.
        store.setString(deviceOwnerKey, c.owner == std::string("user") ? user : QString::fromLatin1(c.owner));
        if (c.done)
            store.setBool(SyncService::kLegacyDoneKey, *c.done);
        if (c.cursor)
            store.setString(SyncService::kLegacyCursorKey, *c.cursor);
        server.backend.clearLog();

        await(sync.runIfNeeded(user));

        EXPECT_EQ(requestedCursors(), c.expectedCursors);
        EXPECT_FALSE(store.contains(SyncService::kLegacyDoneKey));
        EXPECT_FALSE(store.contains(SyncService::kLegacyCursorKey));
        EXPECT_TRUE(markedDone());
    }
}

// The four lectures separate the rules. L1 has a wrong answer and a stamped check and takes both.
// L2 has wrong answers on the device but none from the server, so the device's are replaced by an
// empty list. L3 has none on either side and needs no replacement, and its check has no time. L4
// has a stamped check but also a queued write, so the device's ticks win.
TEST_F(SyncServiceTest, wrongAnswersAndStudyChecksFollowTheQueueAndTheLocalEdits)
{
    givenServerLectures(4);
    const auto edit = [this](const char *id, const char *wrongNotes, const char *studyCheck) {
        FakeTask task = *server.library.task(server.user, id);
        task.wrongNotesJson = wrongNotes;
        if (studyCheck)
            task.studyCheckJson = studyCheck;
        server.library.addTask(server.user, task);
    };
    const char *stamped = R"({"checked_indices":[1],"updated_at":"2026-03-08T00:00:00Z"})";
    edit("L1", R"([{"quiz_session_id":"q","question_index":0}])", stamped);
    edit("L3", "[]", R"({"checked_indices":[4]})");
    edit("L4", "[]", stamped);
    quizzes.lecturesWithWrongAnswers = { QStringLiteral("L2") };
    queue.queued = { QueuedEdit { QStringLiteral("PUT"), QStringLiteral("/api/v1/lectures/L4/study-check"),
        QJsonObject { { QStringLiteral("checked_indices"), QJsonArray { 4 } } }, user,
        QStringLiteral("study-check:L4") } };
    // The number itself is arbitrary; finding it in the journal entries below shows that the study
    // guard was asked with this toggle sequence.
    study.toggleSequence = 7;

    await(sync.runIfNeeded(user));

    EXPECT_EQ(studyChecks.applied.keys(), QStringList({ "L1" }))
        << "a snapshot without a time, or with a write of its own queued, is not laid over the local one";
    EXPECT_TRUE(journal.entries.contains(QStringLiteral("Study.allowsServerSnapshot(L1,7,not-queued)")));
    EXPECT_TRUE(journal.entries.contains(QStringLiteral("Study.allowsServerSnapshot(L4,7,queued)")));
    QStringList replaced;
    // Narrows the shared journal to the replacements, so an unwanted one for L3 or L4 would show
    // as an extra entry.
    for (const QString &entry : journal.entries)
        if (entry.startsWith(QStringLiteral("Quiz.replaceWrongAnswersFromServer")))
            replaced << entry;
    EXPECT_EQ(replaced,
        QStringList({ "Quiz.replaceWrongAnswersFromServer(L1,1,guarded-pass,1)",
            "Quiz.replaceWrongAnswersFromServer(L2,0,guarded-pass,1)" }));
    EXPECT_EQ(queue.reads, 1) << "one reading of the queue judges the whole page";
}

TEST_F(SyncServiceTest, markAccessedStampsAStoredLectureAndClearingForgetsOnlyTheSyncKeys)
{
    LectureEntity lecture;
    lecture.serverId = QStringLiteral("L1");
    lecture.title = QStringLiteral("세포");
    lecture.createdAt = time::Instant::fromSeconds(1700000000);
    lecture.status = QStringLiteral("completed");
    stored(lecture);

    await(sync.markAccessed(QStringLiteral("L1")));
    // An id with no stored row must neither fail nor create one.
    await(sync.markAccessed(QStringLiteral("missing")));
    EXPECT_TRUE(lectures.getByServerId(QStringLiteral("L1"))->lastAccessedAt);
    EXPECT_EQ(storedLectureIds(), QStringList({ "L1" }));

    // Another account's cursor is among the keys, so clearing has to go by prefix and not just by
    // the current account. The values do not matter here, only that the keys exist.
    for (const QString &key : { SyncService::kLegacyDoneKey, SyncService::kLegacyCursorKey,
             SyncService::kDoneKeyPrefix + user, SyncService::kCursorKeyPrefix + QStringLiteral("other") })
        store.setString(key, QStringLiteral("x"));
    store.setStringList(SyncService::kRecentAudioIdsKey, { QStringLiteral("L1") });
    store.setString(deviceOwnerKey, user);

    await(sync.clearSyncState());

    EXPECT_EQ(store.keys(), QStringList({ deviceOwnerKey }));
    EXPECT_TRUE(await(sync.readRecent60dAudioIds()).isEmpty());
}

} // namespace
} // namespace tavoni
