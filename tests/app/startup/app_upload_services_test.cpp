#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_transitions.h"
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
#include "tests/support/recording_neighbours.h"

#include <functional>

namespace tavoni::test {
namespace {

/// The run's upload services over the real scope and ledger, with a journaling stand-in for everything else.
class AppUploadServicesTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
    }

    NeighbourJournal journal;
    RecordingUploads later { journal };
    NeighbourJournal coordinatorJournal;
    RecordingUploads coordinator { coordinatorJournal };
    UploadAccountScope scope;
    UploadLedgerQueries ledger;
    time::ManualClock clock;
    ids::SystemRandomSource random;
    AudioAssetStore assets { clock, random, dataRoot() };
    MediaUploadJobTransitions transitions { clock, random, assets };
    UploadDiagnosticService diagnostics { preferences, scope, clock, [] {} };
    UploadFolderNotice folderNotice { preferences };
    UploadFolders folders { assets };
    RecordingAudioStorage audio { journal };
    // Every transfer of an older recording fails at once, so the notifier shows an error until it is cancelled.
    UploadNotifier notifier { { .coordinator = coordinator,
        .transfer = [](UploadFileRequest) -> QCoro::Task<QVariantMap> {
            throw http::RequestFailure(http::RequestFailure::Kind::ConnectionError, QStringLiteral("offline"));
            co_return QVariantMap();
        },
        .audio = audio,
        .folders = folders,
        .diagnostics = diagnostics,
        .sessionUserId = {},
        .removePendingRecording = {} } };
    AppUploadServices uploads { { .scope = scope,
        .ledger = ledger,
        .transitions = transitions,
        .diagnostics = diagnostics,
        .folderNotice = folderNotice,
        .coordinator = coordinator,
        .notifier = notifier,
        .later = later } };
};

TEST_F(AppUploadServicesTest, theScopeAndTheLedgerReadsAnswerFromTheRealObjects)
{
    MediaUploadJobEntity recording = job(QStringLiteral("rec-1"));
    recording.ownerUserId = QStringLiteral("A");
    recording.sourceKind = storedText(MediaJobSourceKind::AppRecording);
    stored(recording);
    MediaUploadJobEntity handedOff = job(QStringLiteral("done-1"));
    handedOff.ownerUserId = QStringLiteral("A");
    handedOff.uploadState = storedText(MediaJobUploadState::Completed);
    handedOff.serverTaskId = QStringLiteral("task-1");
    stored(handedOff);
    // The stand-in would answer otherwise, so each answer shows who gave it.
    later.unsentRecordings = 7;

    const UploadAccountScopeToken token = uploads.activateUploadScope(QStringLiteral("A"));
    EXPECT_EQ(scope.captureActive(), token);
    EXPECT_EQ(uploads.captureUploadScope(QStringLiteral("A")), token);
    EXPECT_TRUE(uploads.isUploadScopeCurrent(token));
    scope.beginQuiesce(QStringLiteral("A"));
    EXPECT_FALSE(uploads.isUploadScopeCurrent(token));
    EXPECT_EQ(uploads.captureUploadScope(QStringLiteral("A")), std::nullopt);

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
    sent.processingAttemptId = QStringLiteral("pa_1");
    stored(sent);
    await(uploads.reconcileObservedServerTask(
        QStringLiteral("pa_1"), QStringLiteral("processing"), QStringLiteral("task-1")));
    const std::optional<MediaUploadJobEntity> sighted = ledger.getByMediaJobId(QStringLiteral("sent-1"));
    ASSERT_TRUE(sighted);
    EXPECT_EQ(sighted->serverTaskId, QStringLiteral("task-1"));
    EXPECT_TRUE(sighted->serverSightedAt);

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
    EXPECT_EQ(coordinatorJournal.entries,
        QStringList({ QStringLiteral("Upload.quiesce(A)"), QStringLiteral("Upload.reconcileServerAttempts(A)") }));
    EXPECT_EQ(journal.entries, QStringList());
}

TEST_F(AppUploadServicesTest, everythingNoPartOwnsYetGoesToTheLaterPart)
{
    const struct
    {
        std::function<void()> call;
        const char *entry;
    } routes[] = {
        { [&] { await(uploads.clearAllLocalUploadData(std::nullopt)); }, "Upload.clearAllLocalUploadData(none)" },
        { [&] { await(uploads.discardByServerTaskId(QStringLiteral("task-1"))); },
            "Upload.discardByServerTaskId(task-1)" },
        { [&] { await(uploads.getAllPendingRecordings(QStringLiteral("A"))); }, "Upload.getAllPendingRecordings(A)" },
        { [&] { await(uploads.clearShareAccountState(std::nullopt)); }, "Upload.clearShareAccountState(none)" },
    };
    for (const auto &route : routes) {
        SCOPED_TRACE(route.entry);
        journal.entries.clear();
        route.call();
        EXPECT_EQ(journal.entries, QStringList({ QString::fromLatin1(route.entry) }));
    }
    EXPECT_EQ(&uploads.watchPendingRecordingChanges(), &later.recordingChanges);
}

TEST_F(AppUploadServicesTest, theUploadCancelStopsTheUploadNotifier)
{
    await(notifier.startUpload(QStringLiteral("/recordings/old.m4a"), std::nullopt, std::nullopt));
    ASSERT_TRUE(notifier.state());

    uploads.cancelUpload();

    EXPECT_FALSE(notifier.state());
    EXPECT_EQ(journal.entries, QStringList());
}

} // namespace
} // namespace tavoni::test
