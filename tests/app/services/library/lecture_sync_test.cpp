/*
 * Checks the lecture sync's visible effects: the order of calls it makes on the upload side, the
 * requests that reach the fake server, and the lectures left in the local database. Each test adds
 * tasks to the fake server, runs a sync for an account or for none, and compares the journal with
 * the calls expected. Whether recordings count as settled depends on the user asked about, the
 * account boundary and the active upload scope, so tests change one of these and ask again.
 */
#include "app/core/account_boundary.h"
#include "app/core/list_parse_ledger.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/lecture_sync.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/support/recording_neighbours.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using fakebackend::FakeTask;
using test::await;

// The lecture sync over the real local database and repository against the fake library, with an upload ledger
// that journals what it is asked.
class LectureSyncTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        setAccountBoundary(&boundary);
        // The upload scope must match the user passed to the sync, or the ledger would not count
        // as settled. The journal is emptied last so that setup leaves no entries in it.
        uploads.activateUploadScope(user);
        journal.entries.clear();
    }

    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it is taken back before the
        // fixture goes away.
        setAccountBoundary(nullptr);
        LocalDatabaseTest::TearDown();
    }

    void addTask(const char *id, const char *status, std::optional<std::string> attemptId = std::nullopt)
    {
        FakeTask task;
        task.id = id;
        task.title = "세포 주기";
        task.status = status;
        task.createdAt = "2026-03-07T00:00:00Z";
        task.processingAttemptId = std::move(attemptId);
        server.library.addTask(server.user, task);
    }

    ManualAccountBoundary boundary;
    test::SignedInLibrary server;
    const QString user = QString::fromStdString(server.user);
    ListParseLedger ledger;
    LectureRepository lectures { *server.api, ledger };
    test::NeighbourJournal journal;
    test::RecordingUploads uploads { journal };
    // One recording double fills all three upload roles, so calls made through different roles
    // land in a single journal and their relative order can be compared.
    LectureLibrarySync sync { lectures, uploads, uploads, uploads };
};

TEST_F(LectureSyncTest, aSyncRefreshesThenSettlesTheLedgerAndReconcilesEveryTaskTheServerIsProcessing)
{
    addTask("T1", "processing", "attempt-1");
    addTask("T2", "completed");
    EXPECT_FALSE(sync.pendingRecordingsSettledFor(user));

    await(sync.syncLectures(user, false));

    // The order matters here: startup reconciliation precedes the server's attempts, and the wake
    // comes last. T2 is completed, so it gets no entry of its own although it is stored locally.
    EXPECT_EQ(journal.entries,
        QStringList({ "Upload.hasHandoffAwaitingSighting(" + user + ")", "Upload.reconcileStartup(" + user + ")",
            "Upload.reconcileObservedServerTask(attempt-1,processing,T1)",
            "Upload.reconcileServerAttempts(" + user + ")", "Upload.wake(" + user + ")" }));
    EXPECT_EQ(lectures.readLocal().size(), 2);
    EXPECT_TRUE(sync.pendingRecordingsSettledFor(user));
    EXPECT_FALSE(sync.pendingRecordingsSettledFor(QStringLiteral("someone-else")));

    boundary.openBoundary();
    EXPECT_FALSE(sync.pendingRecordingsSettledFor(user)) << "a new account generation must sync for itself";
}

// Signed out (the sync on every resume), there is no list to ask for: only the device's own ledger is settled.
TEST_F(LectureSyncTest, aSignedOutSyncAsksTheServerNothingAndSettlesOnlyTheDevicesLedger)
{
    addTask("T1", "processing", "attempt-1");
    server.backend.clearLog();

    await(sync.syncLectures(std::nullopt, true));

    EXPECT_TRUE(server.backend.requests().empty());
    EXPECT_TRUE(journal.entries.contains(QStringLiteral("Upload.reconcileStartup()")))
        << journal.entries.join(u' ').toStdString();
    EXPECT_TRUE(lectures.readLocal().isEmpty());
}

TEST_F(LectureSyncTest, aFailedFirstRefreshStillSettlesTheLedgerThenFailsBeforeTheAttempts)
{
    // A refusal, which is not retried.
    server.library.failNext("GET", "/api/v1/tasks", 400, 2);

    EXPECT_ANY_THROW(await(sync.syncLectures(user, false)));

    // The list stops after the startup step: without a server list there are no attempts to
    // reconcile and no wake.
    EXPECT_EQ(journal.entries,
        QStringList({ "Upload.hasHandoffAwaitingSighting(" + user + ")", "Upload.reconcileStartup(" + user + ")" }));
    EXPECT_TRUE(sync.pendingRecordingsSettledFor(user)) << "the ledger was reconciled all the same";
}

TEST_F(LectureSyncTest, aForcedSyncAsksTheServerEvenWithAFreshCopyAndASyncOfAnotherScopeVouchesForNothing)
{
    addTask("T1", "completed");
    await(sync.syncLectures(user, false));
    await(sync.syncLectures(user, false));
    // The second unforced sync is served by the copy the first one fetched, so the count stays at
    // one.
    EXPECT_EQ(server.library.requestCount("GET", "/api/v1/tasks"), 1);
    await(sync.syncLectures(user, true));
    EXPECT_EQ(server.library.requestCount("GET", "/api/v1/tasks"), 2);
    // Three syncs ran, and the two unforced ones asked.
    EXPECT_EQ(journal.entries.count("Upload.hasHandoffAwaitingSighting(" + user + ")"), 2)
        << "a forced sync does not ask whether a handoff waits";

    LectureLibrarySync other { lectures, uploads, uploads, uploads };
    uploads.activateUploadScope(QStringLiteral("someone-else"));
    await(other.syncLectures(user, false));
    EXPECT_FALSE(other.pendingRecordingsSettledFor(user)) << "the upload scope belongs to another account now";
}

} // namespace
} // namespace tavoni
