/*
 * Runs the quiz repository on a real local database and a fake backend, then judges each case by
 * the local copy, the requests that reached the backend, and the journal the library and telemetry
 * fakes write to. Most cases first call `refreshFromServer`, because answers are recorded on sets
 * that must already be stored. Network failures and delays are made by replacing single routes,
 * and a damaged row by writing to the database directly. Counts from the backend log and the
 * journal add up over a test, so a case clears them where only later activity matters.
 */
#include "app/core/account_boundary.h"
#include "app/data/quiz_session_entity.h"
#include "app/services/library/queued_quiz_edits.h"
#include "app/services/library/sample_lecture_service.h"
#include "app/services/quiz/quiz_repository.h"
#include "app/services/quiz/quiz_rows.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/fakebackend/fake_quiz_routes.h"
#include "tests/support/recording_neighbours.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <atomic>
#include <future>

namespace tavoni {
namespace {

using fakebackend::Reply;
using test::await;
using test::spinUntil;

const QString sample = QStringLiteral("sample_lecture");
// Passed wherever the repository takes a condition. It holds every time, so no case here covers a
// condition that turns false.
const auto always = [] { return true; };

// The edits are taken by value so that they live in the coroutine's own frame; a reference could
// outlive the temporary the callback passes in.
QCoro::Task<QuizQueuedEdits> answer(QuizQueuedEdits edits)
{
    co_return edits;
}

// Keeps the order of the sets, so comparing the result checks their order as well as which sets
// are there.
QStringList keysOf(const QList<QuizSession> &sets)
{
    QStringList keys;
    for (const QuizSession &set : sets)
        keys.append(set.key());
    return keys;
}

// Matches the start of an entry only, so "Library.enqueueRequest" finds such entries whatever
// arguments follow in the parentheses.
QStringList journalOf(const test::NeighbourJournal &journal, const QString &prefix)
{
    QStringList kept;
    for (const QString &entry : journal.entries) {
        if (entry.startsWith(prefix))
            kept.append(entry);
    }
    return kept;
}

/// The repository over the real local database and the fake backend's quiz routes with their fixtures; the library
/// and the telemetry are recording fakes.
class QuizRepositoryTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        setAccountBoundary(&boundary);
        boundary.setAccountId(QString::fromStdString(server.user));
    }
    // The boundary is a member of the fixture and is registered globally by pointer, so it is
    // unregistered here, before the fixture is destroyed and the pointer would dangle.
    void TearDown() override
    {
        setAccountBoundary(nullptr);
        LocalDatabaseTest::TearDown();
    }

    /// The answer item of question `index` of the fixture set "qs_81".
    QuizSolveItem oxItem(qint64 index)
    {
        // Reads the first stored set, so a refresh must have run before; on an empty list `at(0)`
        // has nothing to return. `index` counts from zero.
        const QuizSession set = repository.copy().getSessions(lecture).at(0);
        return { QuizSolveSource::aiSet, set.key(), set.serverSessionId, index, set.items.at(index), std::nullopt };
    }

    std::size_t requestsTo(const char *method, const std::string &path) const
    {
        return server.backend.requestsTo(method, path).size();
    }

    // Members are built in the order written: the routes need the server, the fakes need the
    // journal, and the repository comes last because its callbacks reach the others through
    // `this`. It is also destroyed first.
    ManualAccountBoundary boundary;
    test::SignedInLibrary server;
    fakebackend::FakeQuizRoutes routes { server.backend, server.service, server.library };
    // Seeding happens while the fixture is constructed, before `SetUp`. The request paths below
    // show the returned id as "L1".
    const QString lecture = QString::fromStdString(routes.seedQuizFixtures(server.user));
    test::NeighbourJournal journal;
    test::RecordingLibrary library { journal };
    test::RecordingTelemetry telemetry { journal };
    ListParseLedger ledger;
    // Stays empty in these tests, so no queued edit is laid over what the server sends.
    QList<QueuedEdit> queued;
    // Counts the runs of the sample callback, which is how a test can tell one seeding from two.
    int sampleReads = 0;
    QuizRepository repository { { .api = [this] { return server.api.get(); },
        .enqueue =
            [this](ApiEditRequest request, qint64 clearGeneration, std::optional<QString> userId) {
                return library.enqueueRequest(std::move(request), clearGeneration, std::move(userId), std::nullopt);
            },
        .flushQueue = [this] { return library.flushIfOnline(); },
        .telemetry = [this]() -> TelemetryServices * { return &telemetry; },
        .ledger = [this] { return &ledger; },
        .queuedEdits = [this](QString lectureId) { return answer(queuedQuizEditsOf(lectureId, queued)); },
        .readSampleQuizzes =
            [this] {
                ++sampleReads;
                return SampleLectureService::readSampleQuizzes();
            } } };
};

TEST_F(QuizRepositoryTest, ARefreshStoresWhatTheServerHoldsAndTheSampleAsksForNothing)
{
    await(repository.refreshFromServer(lecture, always));
    EXPECT_EQ(keysOf(repository.copy().getSessions(lecture)),
        (QStringList { QStringLiteral("qs_81"), QStringLiteral("qs_82"), QStringLiteral("qs_84") }));
    EXPECT_EQ(repository.copy().getWrongAnswers(lecture).size(), 1);
    EXPECT_EQ(repository.copy().getSelfCheckAttempts(lecture).size(), 2);
    // Each refresh of a server lecture asks the library once to flush its queue.
    EXPECT_EQ(journalOf(journal, QStringLiteral("Library.flushIfOnline")).size(), 1);

    // Only the backend's log is cleared. The journal keeps the flush of the first refresh, so a
    // count that is still 1 below means the sample added none.
    server.backend.clearLog();
    await(repository.refreshFromServer(sample, always));
    EXPECT_TRUE(server.backend.requests().empty());
    EXPECT_EQ(journalOf(journal, QStringLiteral("Library.flushIfOnline")).size(), 1);
}

TEST_F(QuizRepositoryTest, AFailingSetsStepStillRefreshesTheNotesAndTheAttempts)
{
    // The status is 200, but the list is under "sets" where the working reply further down uses
    // "sessions". The step therefore fails on the body, not on the transport.
    server.backend.on("GET", "/api/v1/lectures/L1/quizzes", Reply::json(200, R"({"sets":[]})"));
    await(repository.refreshFromServer(lecture, always));
    EXPECT_TRUE(repository.copy().getSessions(lecture).isEmpty());
    EXPECT_EQ(repository.copy().getWrongAnswers(lecture).size(), 1);
    EXPECT_EQ(repository.copy().getSelfCheckAttempts(lecture).size(), 2);
}

TEST_F(QuizRepositoryTest, AnAnswerWhileTheSetListTravelsStopsThatListsWriteUntilTheNextRefresh)
{
    await(repository.refreshFromServer(lecture, always));
    routes.addSet(server.user, "L1", { "qs_90", "ox", "medium", "", "[]" });
    // Set by the route handler while the test spins on it, hence atomic. It proves the list
    // request is under way before the answer is recorded.
    std::atomic<bool> arrived = false;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    // The handler holds its reply until the promise is fulfilled. It stays installed for the
    // second refresh, where the shared future is already ready and `wait` returns at once.
    server.backend.on("GET", "/api/v1/lectures/L1/quizzes", [&, released](const fakebackend::RecordedRequest &) {
        arrived = true;
        released.wait();
        return Reply::json(200, R"({"sessions":)" + routes.setListJson(server.user, "L1") + "}");
    });

    QCoro::Task<void> refreshing = repository.refreshFromServer(lecture, always);
    ASSERT_TRUE(spinUntil([&] { return arrived.load(); }));
    // Must fall between the arrival of the request and the release of its reply; at any other
    // moment the list would not be overtaken by an answer.
    await(repository.recordSolveResult(0, true, oxItem(0), lecture, std::nullopt, always, QStringLiteral("0")));
    release.set_value();
    await(std::move(refreshing));
    // The held reply was built after "qs_90" was added, so it did contain that set. Its absence
    // here means the list was dropped, not that it was old.
    EXPECT_FALSE(keysOf(repository.copy().getSessions(lecture)).contains(QStringLiteral("qs_90")));

    await(repository.refreshFromServer(lecture, always));
    EXPECT_TRUE(keysOf(repository.copy().getSessions(lecture)).contains(QStringLiteral("qs_90")));
}

TEST_F(QuizRepositoryTest, AWrongAnswerOfflineIsStoredAndBothRequestsAreQueued)
{
    await(repository.refreshFromServer(lecture, always));
    server.backend.on("POST", "/api/v1/quizzes/:sessionId/attempts", Reply::serverError(503));
    server.backend.on("POST", "/api/v1/wrong-notes", Reply::serverError(503));
    // Drops the flush entry of the refresh, so the whole journal can be compared below.
    journal.entries.clear();

    // The 7 and "u1" are the clear generation and the user; both must come back unchanged in the
    // queued entries.
    EXPECT_FALSE(await(
        repository.recordSolveResult(7, false, oxItem(0), lecture, QStringLiteral("u1"), always, QStringLiteral("1"))));

    const QList<WrongAnswer> notes = repository.copy().getWrongAnswers(lecture);
    // Asserted rather than expected, because `at(1)` below needs the second note. The fixture
    // brings the first one.
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes.at(1).quizSessionId + u'/' + QString::number(notes.at(1).questionIndex), QStringLiteral("qs_81/0"));
    EXPECT_EQ(repository.copy().getSessions(lecture).at(0).items.at(0).lastAnswer, QStringLiteral("1"));
    // The order is part of the check: study activity first, then the attempt, then the wrong note.
    EXPECT_EQ(journal.entries,
        (QStringList { QStringLiteral("Telemetry.recordStudyActivity(L1)"),
            QStringLiteral("Library.enqueueRequest(POST /api/v1/quizzes/qs_81/attempts,7,u1,none)"),
            QStringLiteral("Library.enqueueRequest(POST /api/v1/wrong-notes,7,u1,none)") }));
}

TEST_F(QuizRepositoryTest, ARightAnswerRemovesTheNoteHereAndThereAndOnlyWhenThereWasOne)
{
    await(repository.refreshFromServer(lecture, always));
    // Item 0 has no note, so the answer gives false and no DELETE is sent.
    EXPECT_FALSE(await(repository.recordSolveResult(0, true, oxItem(0), lecture, std::nullopt, always, "0")));
    EXPECT_EQ(requestsTo("DELETE", "/api/v1/lectures/L1/wrong-notes/qs_81/0"), 0u);

    // The fixture's note is of item 2 of "qs_81".
    EXPECT_TRUE(await(repository.recordSolveResult(0, true, oxItem(1), lecture, std::nullopt, always, "0")));
    EXPECT_TRUE(repository.copy().getWrongAnswers(lecture).isEmpty());
    // The path carries the index counted from zero, so item 2 of the set is "qs_81/1".
    EXPECT_EQ(requestsTo("DELETE", "/api/v1/lectures/L1/wrong-notes/qs_81/1"), 1u);
    // Both right answers are sent as attempts, whether or not there was a note to remove.
    EXPECT_EQ(requestsTo("POST", "/api/v1/quizzes/qs_81/attempts"), 2u);
}

TEST_F(QuizRepositoryTest, AnAnswerTheDeviceCouldNotStoreIsStillSentBeforeTheFailureComesBack)
{
    await(repository.refreshFromServer(lecture, always));
    // Taken before the row is damaged, since `oxItem` itself reads the stored questions.
    const QuizSolveItem item = oxItem(0);
    QuizSessionEntity broken = LocalDatabase::instance().collection<QuizSessionEntity>().query().findFirst().value();
    // Still a valid JSON list, but its one question has no fields.
    broken.questionsJson = QStringLiteral("[{}]");
    stored(broken);

    EXPECT_THROW(
        await(repository.recordSolveResult(0, false, item, lecture, std::nullopt, always, "1")), std::exception);
    // Both requests are counted after the exception arrived, so they went out before it reached
    // the caller.
    EXPECT_EQ(requestsTo("POST", "/api/v1/quizzes/qs_81/attempts"), 1u);
    EXPECT_EQ(requestsTo("POST", "/api/v1/wrong-notes"), 1u);
    // Nothing is left counted as being recorded: the next list is written.
    routes.addSet(server.user, "L1", { "qs_91", "ox", "medium", "", "[]" });
    await(repository.refreshFromServer(lecture, always));
    EXPECT_TRUE(keysOf(repository.copy().getSessions(lecture)).contains(QStringLiteral("qs_91")));
}

TEST_F(QuizRepositoryTest, ARefreshKeepsTheDevicesSetsWithoutServerId)
{
    // A second lecture keeps the fixture's sets out of the comparison.
    fakebackend::FakeTask other;
    other.id = "L2";
    other.status = "completed";
    server.library.addTask(server.user, other);
    routes.addSet(server.user, "L2", { "qs_200", "ox", "medium", "", "[]" });
    QuizSession mine;
    mine.id = QStringLiteral("quiz_1700000000000");
    mine.lectureId = QStringLiteral("L2");
    mine.quizType = QStringLiteral("ox");
    repository.saveSession(mine, always);
    // Differs from `mine` in having a server id, one the server does not list. The refresh must
    // drop this set and keep `mine`.
    QuizSession gone = mine;
    gone.id = QStringLiteral("qs_gone");
    gone.serverSessionId = QStringLiteral("qs_gone");
    repository.saveSession(gone, always);

    await(repository.refreshFromServer(QStringLiteral("L2"), always));
    EXPECT_EQ(keysOf(repository.copy().getSessions(QStringLiteral("L2"))),
        (QStringList { QStringLiteral("quiz_1700000000000"), QStringLiteral("qs_200") }));
}

TEST_F(QuizRepositoryTest, SelfCheckAnswersGoOnlyThroughTheQueueAndTheSamplesNowhere)
{
    await(repository.recordSelfCheck(QStringLiteral("k1"), 3, true, lecture, QStringLiteral("u1"), "알았다"));
    await(repository.recordSelfCheck(QStringLiteral("k1"), 3, true, sample, QStringLiteral("u1"), "알았다"));
    EXPECT_EQ(repository.copy().getSelfCheckAttempts(lecture).size(), 1);
    EXPECT_EQ(repository.copy().getSelfCheckAttempts(sample).size(), 1);
    // One entry for two calls: the sample's answer is stored locally but never queued.
    EXPECT_EQ(journalOf(journal, QStringLiteral("Library.enqueueRequest")),
        QStringList {
            QStringLiteral("Library.enqueueRequest(PUT /api/v1/lectures/L1/self-check/attempts/k1,3,u1,none)") });
    // The flush need not have happened when `recordSelfCheck` completes, so the test waits for it.
    EXPECT_TRUE(spinUntil([&] { return !journalOf(journal, QStringLiteral("Library.flushIfOnline")).isEmpty(); }));
    EXPECT_EQ(requestsTo("PUT", "/api/v1/lectures/L1/self-check/attempts/k1"), 0u);
}

TEST_F(QuizRepositoryTest, TwoFirstReadsOfTheSampleSeedItOnceAndAResetEmptiesIt)
{
    // Both reads are started before either is awaited, so the second can meet a seeding that is
    // still under way.
    QCoro::Task<QList<QuizSession>> first = repository.getSessions(sample);
    QCoro::Task<QList<QuizSession>> second = repository.getSessions(sample);
    const QList<QuizSession> a = await(std::move(first));
    const QList<QuizSession> b = await(std::move(second));
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(keysOf(a), keysOf(b));
    EXPECT_EQ(sampleReads, 1);
    // A later read is served from what was stored; the read count stays at 1.
    EXPECT_EQ(await(repository.getSessions(sample)).size(), a.size());
    EXPECT_EQ(sampleReads, 1);

    // A copy under a new id stands for a set added after the seeding, so the reset has to remove
    // more than the seeded ones.
    QuizSession own = a.at(0);
    own.id = QStringLiteral("quiz_1");
    repository.saveSession(own, always);
    repository.copy().putSelfCheckAttempt(QStringLiteral("k"), true, sample, std::nullopt);
    repository.resetSample();
    EXPECT_TRUE(repository.copy().getSessions(sample).isEmpty());
    EXPECT_TRUE(repository.copy().getSelfCheckAttempts(sample).isEmpty());
}

} // namespace
} // namespace tavoni
