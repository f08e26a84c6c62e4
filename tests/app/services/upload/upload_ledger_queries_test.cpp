/*
 * Checks which stored upload jobs each read query of the ledger returns, by writing rows to a
 * local database and comparing the answers. A test starts from a default job, changes only the
 * fields it is about and stores the row before it asks. The table-driven tests empty the job
 * collection before each case, so that a single row decides the answer. Several queries are also
 * asked for a missing, a blank or a different owner, because rows of one account must not show up
 * for another. The last test runs without the fixture, against a database that was not opened.
 */
#include "app/services/upload/upload_ledger_queries.h"
#include "platform/db/change_watcher.h"
#include "tests/app/data/local_database_fixture.h"

#include <functional>

namespace tavoni::test {
namespace {

const QString owner = QStringLiteral("u1");

/// A job of `ownerUserId` that waits for its first upload, changed by `change`.
MediaUploadJobEntity ownedJob(const QString &mediaJobId, const std::optional<QString> &ownerUserId,
    const std::function<void(MediaUploadJobEntity &)> &change = {})
{
    MediaUploadJobEntity row = job(mediaJobId);
    // Set before `change` runs, so a change can still replace it; the "another owner's" case below
    // turns u1 into u2 this way.
    row.ownerUserId = ownerUserId;
    // The default `change` is an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (change)
        change(row);
    return row;
}

// Keeps the order of the list, so comparing the result checks the sorting of a query as well as
// its selection.
QStringList idsOf(const QList<MediaUploadJobEntity> &jobs)
{
    QStringList ids;
    for (const MediaUploadJobEntity &job : jobs)
        ids << job.mediaJobId.value();
    return ids;
}

class UploadLedgerQueriesTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so the base has to be called here, before
        // the database is used.
        LocalDatabaseTest::SetUp();
        initialized();
    }

    void storeOwned(const QString &mediaJobId, const std::optional<QString> &ownerUserId,
        const std::function<void(MediaUploadJobEntity &)> &change = {})
    {
        stored(ownedJob(mediaJobId, ownerUserId, change));
    }

    // Lets each case of a table begin without rows. A job left by the case before could answer
    // true where the current case expects false, and the cases all reuse the id "job".
    void clearJobs()
    {
        db::Database &database = LocalDatabase::instance();
        database.writeTxn([&](db::WriteTxn &txn) { database.collection<MediaUploadJobEntity>().clear(txn); });
    }

    UploadLedgerQueries queries;
};

TEST_F(UploadLedgerQueriesTest, visibleJobsAreTheOwnersWithoutALocalDeletionIntentOldestFirst)
{
    // Stored first but created last (30 against 10 and 20), so an answer in storing order would
    // fail the comparison below.
    storeOwned("late", owner, [](auto &j) { j.createdAt = at(30); });
    storeOwned("early", owner, [](auto &j) { j.createdAt = at(10); });
    // A pending clean-up on the server does not hide the job; of the four deletion states used
    // here, it is the one that stays visible.
    storeOwned("middle-cleaning-up", owner, [](auto &j) {
        j.createdAt = at(20);
        j.deletionState = QString(MediaJobDeletionState::remoteCleanupPending);
    });
    storeOwned(
        "asked-to-delete", owner, [](auto &j) { j.deletionState = QString(MediaJobDeletionState::deleteRequested); });
    storeOwned(
        "deleting", owner, [](auto &j) { j.deletionState = QString(MediaJobDeletionState::localDeletePending); });
    storeOwned("gone", owner, [](auto &j) { j.deletionState = QString(MediaJobDeletionState::tombstoned); });
    storeOwned("someone-else", QStringLiteral("u2"));
    storeOwned("nobody", std::nullopt);
    storeOwned("blank-owner", QString());

    EXPECT_EQ(idsOf(queries.getVisibleForOwner(owner)), QStringList({ "early", "middle-cleaning-up", "late" }));
    // No owner matches nothing, not even the "nobody" row, which was stored without one.
    EXPECT_TRUE(queries.getVisibleForOwner(std::nullopt).isEmpty());
    // A job stored without an owner is nobody's, not the card of whoever signs in without an id.
    EXPECT_TRUE(queries.getVisibleForOwner(QString()).isEmpty());
    // The static check is asked directly with a row that is not stored. Both owners are the same
    // blank text, so a plain comparison would match; blank has to be ruled out separately.
    EXPECT_FALSE(UploadLedgerQueries::isVisibleForOwner(ownedJob("blank", QString()), QString()));
}

TEST_F(UploadLedgerQueriesTest, uploadWorkIsCleanUpOfAnyStateOrUnfinishedUploadOfAJobNotBeingDeleted)
{
    struct Case
    {
        // Written to the row as it is, so it must be spelled exactly like the stored state.
        const char *deletionState;
        MediaJobUploadState uploadState;
        bool work;
    };
    // The deletion state is weighed first. With clean-up pending or deletion requested there is
    // work even for a completed upload; with "none" the upload state decides; the last two rows
    // are not work, although waiting and uploading would count on a job not being deleted.
    const Case cases[] = {
        // The server session still has to be cancelled, even though the upload itself waits for the user.
        { "remoteCleanupPending", MediaJobUploadState::ActionRequired, true },
        { "deleteRequested", MediaJobUploadState::Completed, true },
        { "none", MediaJobUploadState::Waiting, true },
        { "none", MediaJobUploadState::Uploading, true },
        { "none", MediaJobUploadState::TransientFailed, true },
        { "none", MediaJobUploadState::ActionRequired, false },
        { "none", MediaJobUploadState::Completed, false },
        { "none", MediaJobUploadState::Paused, false },
        { "localDeletePending", MediaJobUploadState::Waiting, false },
        { "tombstoned", MediaJobUploadState::Uploading, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.deletionState) + " " + storedText(c.uploadState).toStdString());
        clearJobs();
        storeOwned("job", owner, [&](auto &j) {
            j.deletionState = QString::fromLatin1(c.deletionState);
            j.uploadState = storedText(c.uploadState);
        });
        EXPECT_EQ(await(queries.hasActiveUploadWork(owner)), c.work);
        // The same row must give false for others even in the cases where its owner gets true.
        EXPECT_FALSE(await(queries.hasActiveUploadWork(QStringLiteral("u2"))));
        EXPECT_FALSE(await(queries.hasActiveUploadWork(QString())));
    }
}

TEST_F(UploadLedgerQueriesTest, aFinishedUploadAwaitsItsSightingUntilTheServerListShowsItsTask)
{
    struct Case
    {
        const char *name;
        // Applied on top of a completed upload that has the task id "task-1", so each case differs
        // from a waiting hand-off in one field only.
        std::function<void(MediaUploadJobEntity &)> change;
        bool awaiting;
    };
    const Case cases[] = {
        { "handed off, not listed yet", [](auto &) {}, true },
        { "listed once", [](auto &j) { j.serverSightedAt = at(60); }, false },
        { "no task id", [](auto &j) { j.serverTaskId.reset(); }, false },
        { "blank task id", [](auto &j) { j.serverTaskId = QString(); }, false },
        { "still finalizing", [](auto &j) { j.uploadState = storedText(MediaJobUploadState::Finalizing); }, false },
        { "asked to delete", [](auto &j) { j.deletionState = QString(MediaJobDeletionState::deleteRequested); },
            false },
        { "cleaning up the server session",
            [](auto &j) { j.deletionState = QString(MediaJobDeletionState::remoteCleanupPending); }, true },
        { "another owner's", [](auto &j) { j.ownerUserId = QStringLiteral("u2"); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearJobs();
        // The finished hand-off is filled in before `c.change` runs; the other way round, the
        // cases that clear the task id or set another upload state would be overwritten.
        storeOwned("job", owner, [&](auto &j) {
            j.uploadState = storedText(MediaJobUploadState::Completed);
            j.serverTaskId = QStringLiteral("task-1");
            c.change(j);
        });
        // A hand-off waits only while the upload is completed, the task id is not blank and no
        // sighting is stored. Setting `serverSightedAt` alone is enough to turn the answer to
        // false.
        EXPECT_EQ(queries.hasHandoffAwaitingSighting(owner), c.awaiting);
        EXPECT_FALSE(queries.hasHandoffAwaitingSighting(std::nullopt));
        EXPECT_FALSE(queries.hasHandoffAwaitingSighting(QString()));
    }
}

TEST_F(UploadLedgerQueriesTest, unsentRecordingsAreTheOwnersVisibleRecordingsNotUploadedThatStillHaveTheirFile)
{
    const QString appRecording = storedText(MediaJobSourceKind::AppRecording);
    storeOwned("recorded", owner, [&](auto &j) { j.sourceKind = appRecording; });
    storeOwned("recorded-on-the-web", owner, [](auto &j) {
        j.sourceKind = storedText(MediaJobSourceKind::WebRecording);
        j.uploadState = storedText(MediaJobUploadState::ActionRequired);
    });
    storeOwned("picked", owner, [](auto &j) { j.sourceKind = storedText(MediaJobSourceKind::PickedFile); });
    storeOwned("shared", owner, [](auto &j) { j.sourceKind = storedText(MediaJobSourceKind::SharedFile); });
    // Left out of the count below, although its source is a recording too: only app and web
    // recordings are counted.
    storeOwned("older-version", owner, [](auto &j) { j.sourceKind = storedText(MediaJobSourceKind::LegacyRecording); });
    storeOwned("sent", owner, [&](auto &j) {
        j.sourceKind = appRecording;
        j.uploadState = storedText(MediaJobUploadState::Completed);
    });
    // Differs from the web recording above by its missing file, which keeps it out of both counts
    // although it waits for the user.
    storeOwned("file-missing", owner, [&](auto &j) {
        j.sourceKind = appRecording;
        j.localState = QString(MediaJobLocalState::missing);
        j.uploadState = storedText(MediaJobUploadState::ActionRequired);
    });
    storeOwned("being-deleted", owner, [&](auto &j) {
        j.sourceKind = appRecording;
        j.deletionState = QString(MediaJobDeletionState::deleteRequested);
    });
    storeOwned("someone-elses", QStringLiteral("u2"), [&](auto &j) { j.sourceKind = appRecording; });

    // Of the nine jobs of u1 and u2, "recorded" and "recorded-on-the-web" remain: the others fail
    // on source, upload state, file, deletion or owner.
    EXPECT_EQ(queries.countUnsentRecordings(owner), 2);
    EXPECT_EQ(queries.countUnsentRecordings(QStringLiteral("u2")), 1);
    EXPECT_EQ(queries.countUnsentRecordings(std::nullopt), 0);
    EXPECT_EQ(queries.countUnsentRecordings(QString()), 0);
    EXPECT_EQ(queries.countUnsentRecordingsAwaitingUser(owner), 1) << "only the one waiting for the user";
    // The one recording of u2 is unsent but still waits in the queue, so it counts above and not
    // here.
    EXPECT_EQ(queries.countUnsentRecordingsAwaitingUser(QStringLiteral("u2")), 0);
    EXPECT_EQ(queries.countUnsentRecordingsAwaitingUser(std::nullopt), 0);
}

TEST_F(UploadLedgerQueriesTest, activeLocalPathsAreEveryOwnersFilesStillHeldForUploadOrCleanUp)
{
    // The paths are only compared as text; this test creates no files.
    const auto inbox = [](const char *name) { return QStringLiteral("/data/media_inbox/") + QLatin1String(name); };
    storeOwned("a", owner, [&](auto &j) { j.localPath = inbox("a.m4a"); });
    storeOwned("b", QStringLiteral("u2"), [&](auto &j) {
        j.localPath = inbox("b.m4a");
        j.deletionState = QString(MediaJobDeletionState::deleteRequested);
    });
    // A job without an owner still protects its file, unlike in the queries that ask for one
    // owner.
    storeOwned("c", std::nullopt, [&](auto &j) {
        j.localPath = inbox("c.m4a");
        j.deletionState = QString(MediaJobDeletionState::remoteCleanupPending);
    });
    storeOwned("d", owner, [&](auto &j) {
        j.localPath = inbox("d.m4a");
        j.deletionState = QString(MediaJobDeletionState::localDeletePending);
    });
    storeOwned("e", owner, [&](auto &j) {
        j.localPath = inbox("e.m4a");
        j.deletionState = QString(MediaJobDeletionState::tombstoned);
    });
    // An empty path must not get into the set.
    storeOwned("no-file-yet", owner, [](auto &j) { j.localPath = QString(); });
    // Two jobs of different owners point to one file, which the set holds once.
    storeOwned("same-file", QStringLiteral("u3"), [&](auto &j) { j.localPath = inbox("a.m4a"); });

    // d.m4a and e.m4a are absent: once local deletion is pending or done, the job no longer holds
    // its file.
    EXPECT_EQ(queries.activeLocalPaths(), QSet<QString>({ inbox("a.m4a"), inbox("b.m4a"), inbox("c.m4a") }));
}

TEST_F(UploadLedgerQueriesTest, jobsAreFoundByTheirIdOrTheFirstJobOfAServerTaskButNeverByABlankTaskId)
{
    // Stored before "second" with the same task id, which is what makes it the expected answer for
    // "task-1".
    storeOwned("first", owner, [](auto &j) { j.serverTaskId = QStringLiteral("task-1"); });
    storeOwned("second", owner, [](auto &j) { j.serverTaskId = QStringLiteral("task-1"); });
    storeOwned("blank-task", owner, [](auto &j) { j.serverTaskId = QString(); });

    // An assertion rather than an expectation, because the next line dereferences the result.
    ASSERT_TRUE(queries.getByMediaJobId(QStringLiteral("second")));
    EXPECT_EQ(queries.getByMediaJobId(QStringLiteral("second"))->mediaJobId, "second");
    // Ids are compared with regard to case.
    EXPECT_FALSE(queries.getByMediaJobId(QStringLiteral("Second")));
    ASSERT_TRUE(queries.getByServerTaskId(QStringLiteral("task-1")));
    EXPECT_EQ(queries.getByServerTaskId(QStringLiteral("task-1"))->mediaJobId, "first");
    EXPECT_FALSE(queries.getByServerTaskId(QString()));
}

TEST_F(UploadLedgerQueriesTest, changesOfTheJobsAreToldAfterTheirCommitAndNotForOtherCollections)
{
    int changes = 0;
    QObject::connect(&queries.watchChanges(), &db::ChangeWatcher::changed, [&changes] { ++changes; });
    stored(lecture(QStringLiteral("L1")));
    // Delivers notices still queued in the event loop; without this, a count of zero could just
    // mean that none had arrived yet.
    drainEvents();
    EXPECT_EQ(changes, 0);

    storeOwned("job", owner);
    // The notice comes through the event loop after the commit, so the test waits for it instead
    // of checking at once.
    EXPECT_TRUE(spinUntil([&] { return changes == 1; }));
}

// A plain TEST, because the fixture's SetUp would prepare a database.
TEST(UploadLedgerQueriesClosedTest, withoutAnOpenDatabaseEveryQueryGivesItsEmptyAnswer)
{
    LocalDatabase::replaceForTests();
    UploadLedgerQueries queries;

    EXPECT_FALSE(queries.getByMediaJobId(QStringLiteral("job")));
    EXPECT_FALSE(queries.getByServerTaskId(QStringLiteral("task-1")));
    EXPECT_TRUE(queries.getVisibleForOwner(owner).isEmpty());
    EXPECT_FALSE(await(queries.hasActiveUploadWork(owner)));
    EXPECT_FALSE(queries.hasHandoffAwaitingSighting(owner));
    EXPECT_TRUE(queries.activeLocalPaths().isEmpty());
    EXPECT_EQ(queries.countUnsentRecordings(owner), 0);
    // This call returns a reference, so it has no empty answer to give and throws instead.
    EXPECT_THROW(queries.watchChanges(), db::NotOpen);
}

} // namespace
} // namespace tavoni::test
