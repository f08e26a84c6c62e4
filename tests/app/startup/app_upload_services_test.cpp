#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/media_upload_job_transitions.h"
#include "app/services/upload/pending_recording_service.h"
#include "app/services/upload/share_receive_service.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folder_notice.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_ledger_queries.h"
#include "app/services/upload/upload_notifier.h"
#include "app/startup/app_upload_services.h"
#include "platform/http/request_failure.h"
#include "platform/ids/random_source.h"
#include "platform/time/clock.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/doubles/manual_clock.h"
#include "tests/support/recording_neighbours.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <stdexcept>

namespace tavoni::test {
namespace {

/// The run's upload services over the real scope and ledger, with a journaling stand-in for everything else.
class AppUploadServicesTest : public LocalDatabaseTest
{
protected:
    // The parts below are already constructed when this runs, so a part that used the database in
    // its constructor would do so before the setup here.
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
    }

    NeighbourJournal journal;
    // Kept apart from journal, so that expected coordinator calls do not disturb the checks that
    // journal is empty.
    NeighbourJournal coordinatorJournal;
    RecordingUploads coordinator { coordinatorJournal };
    UploadAccountScope scope;
    UploadLedgerQueries ledger;
    time::ManualClock clock;
    ids::SystemRandomSource random;
    AudioAssetStore assets { clock, random, dataRoot() };
    MediaUploadJobTransitions transitions { clock, random, assets };
    UploadFolders folders { assets };
    MediaUploadJobDeletions deletions { clock, assets, folders };
    UploadDiagnosticService diagnostics { preferences, scope, clock, [] {} };
    UploadFolderNotice folderNotice { preferences };
    PendingRecordingService pendingRecordings { assets, folders, scope, clock };
    ShareReceiveService shares;
    RecordingAudioStorage audio { journal };
    // Every transfer of an older recording fails at once, so the notifier shows an error until it is cancelled.
    UploadNotifier notifier { { .coordinator = coordinator,
        .transfer = [](UploadFileRequest) -> QCoro::Task<UploadOutcome> {
            throw http::RequestFailure(http::RequestFailure::Kind::ConnectionError, QStringLiteral("offline"));
            // Not reached, but its co_return makes the lambda a coroutine. The exception then
            // travels in the returned task to whoever awaits it, instead of leaving the call
            // itself.
            co_return UploadOutcome();
        },
        .audio = audio,
        .folders = folders,
        .diagnostics = diagnostics,
        .sessionUserId = {},
        .removePendingRecording = {} } };
    AppUploadServices uploads { { .scope = scope,
        .ledger = ledger,
        .transitions = transitions,
        .deletions = deletions,
        .diagnostics = diagnostics,
        .folderNotice = folderNotice,
        .coordinator = coordinator,
        .pendingRecordings = pendingRecordings,
        .shares = shares,
        .notifier = notifier } };
};

TEST_F(AppUploadServicesTest, theScopeAndTheLedgerReadsAnswerFromTheRealObjects)
{
    MediaUploadJobEntity recording = job(QStringLiteral("rec-1"));
    recording.ownerUserId = QStringLiteral("A");
    recording.sourceKind = storedText(MediaJobSourceKind::AppRecording);
    stored(recording);
    // Completed and given a server task id, while the test sets no sighting time, which is what
    // makes it a handoff still awaiting its sighting.
    MediaUploadJobEntity handedOff = job(QStringLiteral("done-1"));
    handedOff.ownerUserId = QStringLiteral("A");
    handedOff.uploadState = storedText(MediaJobUploadState::Completed);
    handedOff.serverTaskId = QStringLiteral("task-1");
    stored(handedOff);

    const UploadAccountScopeToken token = uploads.activateUploadScope(QStringLiteral("A"));
    EXPECT_EQ(scope.captureActive(), token);
    EXPECT_EQ(uploads.captureUploadScope(QStringLiteral("A")), token);
    EXPECT_TRUE(uploads.isUploadScopeCurrent(token));
    // Quiescing goes straight to the scope, so the services can notice it only by asking the same
    // object. The token is stale from here, and a new capture for the same account yields nothing.
    scope.beginQuiesce(QStringLiteral("A"));
    EXPECT_FALSE(uploads.isUploadScopeCurrent(token));
    EXPECT_EQ(uploads.captureUploadScope(QStringLiteral("A")), std::nullopt);

    // Of the two rows, rec-1 counts as unsent and the completed done-1 does not, while both are
    // visible. These reads go by owner and still answer after the quiesce.
    EXPECT_EQ(await(uploads.countUnsentRecordings(QStringLiteral("A"))), 1);
    EXPECT_EQ(await(uploads.getVisibleForOwner(QStringLiteral("A"))).size(), 2);
    EXPECT_TRUE(await(uploads.hasHandoffAwaitingSighting(QStringLiteral("A"))));
    EXPECT_EQ(&uploads.watchChanges(), LocalDatabase::instance().collection<MediaUploadJobEntity>().watch());

    EXPECT_EQ(journal.entries, QStringList());
}

TEST_F(AppUploadServicesTest, sightingsDiagnosticsAndTheFolderNoticeReachTheirOwnParts)
{
    MediaUploadJobEntity sent = job(QStringLiteral("sent-1"));
    sent.ownerUserId = QStringLiteral("A");
    // The attempt id is what ties the server's report to this row: the call below names pa_1, and
    // the row gains task-1 and a sighting time.
    sent.processingAttemptId = QStringLiteral("pa_1");
    stored(sent);
    await(uploads.reconcileObservedServerTask(
        QStringLiteral("pa_1"), QStringLiteral("processing"), QStringLiteral("task-1")));
    const std::optional<MediaUploadJobEntity> sighted = ledger.getByMediaJobId(QStringLiteral("sent-1"));
    ASSERT_TRUE(sighted);
    EXPECT_EQ(sighted->serverTaskId, QStringLiteral("task-1"));
    EXPECT_TRUE(sighted->serverSightedAt);

    // Diagnostics are built over the scope, so an account is made active before the event is
    // recorded.
    scope.activate(QStringLiteral("A"));
    await(diagnostics.record(QStringLiteral("upload_started"), QStringLiteral("app"), QStringLiteral("ok")));
    await(uploads.replayRecentEvents());
    EXPECT_EQ(await(diagnostics.readRecentEventsForTest()).size(), 1);
    await(uploads.clearRecentEvents());
    EXPECT_TRUE(await(diagnostics.readRecentEventsForTest()).isEmpty());

    await(uploads.queueFolderNotice(QStringLiteral("A")));
    ASSERT_TRUE(folderNotice.peek());
    await(uploads.resetFolderNotice());
    EXPECT_FALSE(folderNotice.peek());

    EXPECT_EQ(journal.entries, QStringList());
}

TEST_F(AppUploadServicesTest, stoppingAndReconcilingGoToTheCoordinator)
{
    await(uploads.quiesce(QStringLiteral("A")));
    await(uploads.reconcileServerAttempts(QStringLiteral("A")));
    // The whole list is compared, so a missing, extra or swapped call fails.
    EXPECT_EQ(coordinatorJournal.entries,
        QStringList({ QStringLiteral("Upload.quiesce(A)"), QStringLiteral("Upload.reconcileServerAttempts(A)") }));
    EXPECT_EQ(journal.entries, QStringList());
}

TEST_F(AppUploadServicesTest, aLectureDiscardAndTheAccountClearReachTheLedgerDeletions)
{
    MediaUploadJobEntity completed = job(QStringLiteral("done-1"));
    completed.ownerUserId = QStringLiteral("A");
    completed.uploadState = storedText(MediaJobUploadState::Completed);
    completed.serverTaskId = QStringLiteral("task-1");
    stored(completed);
    MediaUploadJobEntity other = job(QStringLiteral("other-1"));
    other.ownerUserId = QStringLiteral("B");
    stored(other);

    await(uploads.discardByServerTaskId(QStringLiteral("task-1")));
    // The discard marks the row and leaves it in the ledger, so it can still be read back here.
    EXPECT_EQ(ledger.getByMediaJobId(QStringLiteral("done-1"))->deletionState.value(), QStringLiteral("tombstoned"));

    // Clearing account A takes away even the row already tombstoned, and leaves the row of account
    // B alone.
    await(uploads.clearAllLocalUploadData(QStringLiteral("A")));
    EXPECT_FALSE(ledger.getByMediaJobId(QStringLiteral("done-1")));
    EXPECT_TRUE(ledger.getByMediaJobId(QStringLiteral("other-1")));
    EXPECT_THROW(await(uploads.clearAllLocalUploadData(QStringLiteral(""))), std::invalid_argument);

    EXPECT_EQ(journal.entries, QStringList());
}

TEST_F(AppUploadServicesTest, pendingRecordingsAndTheShareClearReachTheirOwnParts)
{
    const QString recording = folders.recordingsDir() + QStringLiteral("/old.m4a");
    // Opened just to create an empty file at the path the sidecar names. This local hides the
    // fixture's audio member for the rest of the test.
    QFile audio(recording);
    ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
    QFile sidecar(recording + QStringLiteral(".pending.json"));
    ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
    // The sidecar carries the recording's full path and no owner, and is still listed for account
    // A.
    sidecar.write(QStringLiteral(R"({"localId":"old","filePath":"%1"})").arg(recording).toUtf8());
    // Closing writes out the buffered JSON; the listing could otherwise read an unfinished file.
    sidecar.close();

    const QList<PendingRecordingEntity> listed = await(uploads.getAllPendingRecordings(QStringLiteral("A")));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().localId, QStringLiteral("old"));
    EXPECT_EQ(&uploads.watchPendingRecordingChanges(), &pendingRecordings.watchChanges());
    await(uploads.clearShareAccountState(SignOutSource::explicitLogout));

    EXPECT_EQ(journal.entries, QStringList());
}

TEST_F(AppUploadServicesTest, theUploadCancelStopsTheUploadNotifier)
{
    await(notifier.startUpload(QStringLiteral("/recordings/old.m4a"), std::nullopt, std::nullopt));
    // Without a state to begin with, the check after the cancel would pass even if the cancel did
    // nothing.
    ASSERT_TRUE(notifier.state());

    uploads.cancelUpload();

    EXPECT_FALSE(notifier.state());
    EXPECT_EQ(journal.entries, QStringList());
}

} // namespace
} // namespace tavoni::test
