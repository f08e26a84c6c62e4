/*
 * Checks how discarding a failed upload, or cancelling it, settles with the server, using the real
 * ledger and a fake backend. A test sets the backend's answer to the cancel request, creates a
 * failed job with its file, runs the clean-up, then reads back the job's row, the requests sent
 * and the diagnostic events. The clean-up is reached in three ways: a discard, a direct call with
 * a cancellation snapshot, and a scheduled pass for the owner. The fixture's clock decides when a
 * retry is due.
 */
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_ledger_queries.h"
#include "app/services/upload/upload_remote_cleanup.h"
#include "platform/async/future.h"
#include "platform/ids/random_source.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;
using fakebackend::Reply;

constexpr char cancelRoute[] = "/api/v1/upload/attempts/:attemptId/cancel";

// The remote clean-up over the real ledger and the backend layer against a fake backend whose attempt cancel answers
// as each test says.
class UploadRemoteCleanupTest : public test::UploadLedgerTest
{
protected:
    // The base fixture is set up first; then u1, the owner of the jobs made here, becomes the
    // active account.
    void SetUp() override
    {
        UploadLedgerTest::SetUp();
        scope.activate(QStringLiteral("u1"));
    }

    /// A transientFailed job of "u1" whose file lies in the inbox; with a session on the server unless told not.
    E givenFailedJob(const QString &mediaJobId, bool withSession = true)
    {
        // The job id also names the file and the server ids, so jobs with different ids share
        // neither.
        const QString path = folders.inboxDir() + u'/' + mediaJobId + QStringLiteral(".m4a");
        QFile file(path);
        // An EXPECT, since the fatal ASSERT macros return without a value and can't be used in a
        // function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("audio");
        file.close();
        return givenJob(mediaJobId, [&](E &job) {
            job.uploadState = QStringLiteral("transientFailed");
            job.localPath = path;
            job.lastError = QStringLiteral("연결이 복구되면 자동으로 이어서 올릴게요.");
            // Without these fields the job has nothing to cancel on the server, and a discard
            // stays local and sends no request.
            if (withSession) {
                job.processingAttemptId = QStringLiteral("pa_") + mediaJobId;
                job.serverUploadId = QStringLiteral("up_") + mediaJobId;
                job.sessionGeneration = 2;
                job.serverState = QStringLiteral("created");
            }
        });
    }

    int cancelRequests() const
    {
        // The log grows over a whole test, so callers either clear it first or compare with an
        // earlier count.
        int count = 0;
        for (const fakebackend::RecordedRequest &r : signedIn.backend.requests())
            count += r.method == "POST" && r.path.find("/cancel") != std::string::npos;
        return count;
    }

    /// Queues a pass for the owner and waits until the queue is idle.
    void passFor(const QString &owner)
    {
        cleanup.schedule(owner);
        // Asks for the runner anew after each wait, since another may have started by then, and
        // stops when there is none. The future goes in as a parameter so that the coroutine frame
        // owns a copy; as a capture it would die with the temporary lambda.
        while (const std::optional<async::Future<void>> pass = cleanup.runner())
            test::await([](async::Future<void> running) -> QCoro::Task<void> { co_await running; }(*pass));
    }

    QStringList cleanupResults()
    {
        QStringList results;
        // Each event becomes "name result", for example "upload_cancelled local_only", so that one
        // list comparison checks names, results and order.
        for (const QJsonObject &event : test::await(diagnostics.readRecentEventsForTest()))
            results.append(event.value(QStringLiteral("event_name")).toString() + u' '
                + event.value(QStringLiteral("result")).toString());
        return results;
    }

    // Members are built in this order and destroyed in reverse. The later ones are constructed
    // from the earlier ones, with cleanup last, so moving a member up can hand a constructor an
    // object that doesn't exist yet.
    test::SignedInLibrary signedIn;
    ids::SystemRandomSource random;
    UploadAccountScope scope;
    AudioAssetStore assets { clock, random, dataRoot() };
    UploadFolders folders { assets };
    UploadLedgerQueries queries;
    MediaUploadJobDeletions deletions { clock, assets, folders };
    UploadDiagnosticService diagnostics { preferences, scope, clock, [] {} };
    UploadRemoteCleanup cleanup { *signedIn.api, deletions, queries, diagnostics };
};

TEST_F(UploadRemoteCleanupTest, aDiscardEndsAsTheServersAnswerToTheCancelAllows)
{
    // Four ways a discard can go. With no session it is done locally. An accepted cancel removes
    // the job. A 409 means the server has the upload, so the job goes on to finalizing. On a 503
    // the user still gets Discarded, while the row stays with its deletion requested so that the
    // cancel can be sent later.
    struct Case
    {
        const char *name;
        bool withSession;
        Reply cancelAnswer;
        UploadDiscardOutcome outcome;
        int requests;
        bool gone; // the job's row was tombstoned and its file deleted
        const char *state; // otherwise: its upload state
        const char *deletion; // and its deletion state
        QStringList events;
    };
    const Case cases[] = {
        { "never opened a session", false, Reply::json(200, "{}"), UploadDiscardOutcome::Discarded, 0, true, "", "",
            { QStringLiteral("upload_cancelled local_only") } },
        { "session cancelled", true, Reply::json(200, R"({"canceled":true})"), UploadDiscardOutcome::Discarded, 1, true,
            "", "",
            { QStringLiteral("upload_cancelled remote_cleanup"), QStringLiteral("upload_cancel_cleanup completed") } },
        { "the server already took it", true, Reply::json(409, R"({"error":"CANCEL_NOT_ALLOWED"})"),
            UploadDiscardOutcome::NotDiscardable, 1, false, "finalizing", "none",
            { QStringLiteral("upload_cancelled remote_cleanup"),
                QStringLiteral("upload_cancel_cleanup already_handed_off") } },
        { "the server is down", true, Reply::json(503, R"({"error":"SERVER_ERROR"})"), UploadDiscardOutcome::Discarded,
            1, false, "actionRequired", "deleteRequested",
            { QStringLiteral("upload_cancelled remote_cleanup"),
                QStringLiteral("upload_cancel_cleanup retry_scheduled") } },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so events and requests left by the previous case are
        // cleared, and the counter gives each case a job of its own.
        test::await(diagnostics.clearRecentEvents());
        signedIn.backend.on("POST", cancelRoute, c.cancelAnswer);
        const E job = givenFailedJob(QStringLiteral("media_%1").arg(++n), c.withSession);
        signedIn.backend.clearLog();

        EXPECT_EQ(test::await(cleanup.discardFailedUpload(job.mediaJobId)), c.outcome);
        // The 503 case also expects exactly one request: the discard leaves the retry for later
        // instead of repeating it on the spot.
        EXPECT_EQ(cancelRequests(), c.requests);
        const E after = row(job.mediaJobId);
        if (c.gone) {
            EXPECT_EQ(after.deletionState.value(), u"tombstoned");
        } else {
            EXPECT_EQ(after.uploadState.value(), QString::fromLatin1(c.state));
            EXPECT_EQ(after.deletionState.value(), QString::fromLatin1(c.deletion));
        }
        // The file follows the outcome, not the row: after a 503 the row remains but the file is
        // already deleted, and only the 409 case keeps it.
        EXPECT_EQ(QFile::exists(job.localPath.value()), !c.gone && c.outcome == UploadDiscardOutcome::NotDiscardable)
            << "a discarded job loses its file, one the server took keeps it";
        EXPECT_EQ(cleanupResults(), c.events);
    }
}

TEST_F(UploadRemoteCleanupTest, aFailedCancelIsSentAgainByTheOwnersPassOnceItIsDue)
{
    signedIn.backend.on("POST", cancelRoute, Reply::json(503, R"({"error":"SERVER_ERROR"})"));
    const E job = givenFailedJob(QStringLiteral("media_1"));
    // Marks the job as being cancelled and returns the ids the clean-up needs; the ASSERT guards
    // the dereference that follows.
    const std::optional<MediaUploadCancelSnapshot> snapshot = deletions.beginUserCancellation(job.mediaJobId);
    ASSERT_TRUE(snapshot);
    test::await(cleanup.cleanup(*snapshot));
    EXPECT_EQ(row(job.mediaJobId).deletionState.value(), u"remoteCleanupPending");
    // The baseline for both passes below, since the request log isn't cleared here.
    const int afterFirst = cancelRequests();

    passFor(QStringLiteral("u1"));
    EXPECT_EQ(cancelRequests(), afterFirst) << "not before its retry time";

    // Replaces the 503 answer, so the next cancel succeeds.
    signedIn.backend.on("POST", cancelRoute, Reply::json(200, "{}"));
    // Moves the fake clock past the retry time; without this the second pass would skip the job
    // like the first.
    clock.advance(10min);
    passFor(QStringLiteral("u1"));
    EXPECT_GT(cancelRequests(), afterFirst);
    // Unlike a discard, which tombstones the row, a user's cancellation keeps the job: its
    // deletion state is cleared and it waits for the user in actionRequired.
    EXPECT_EQ(row(job.mediaJobId).deletionState.value(), u"none");
    EXPECT_EQ(row(job.mediaJobId).uploadState.value(), u"actionRequired");
}

TEST_F(UploadRemoteCleanupTest, twoCleanUpsOfOneSessionAtOnceSendOneRequest)
{
    signedIn.backend.on("POST", cancelRoute, Reply::json(200, "{}"));
    const E job = givenFailedJob(QStringLiteral("media_1"));
    const std::optional<MediaUploadCancelSnapshot> snapshot = deletions.beginUserCancellation(job.mediaJobId);
    ASSERT_TRUE(snapshot);
    // Runs until it waits for the backend's reply, so the second call finds the same session's
    // clean-up still under way.
    const async::Future<void> first = async::toFuture(cleanup.cleanup(*snapshot));
    const async::Future<void> second = async::toFuture(cleanup.cleanup(*snapshot));
    // The second call doesn't wait for the first, so its end says nothing about whether the
    // session is cancelled yet.
    EXPECT_TRUE(second.isFinished()) << "the second returns at once";
    test::await([](async::Future<void> work) -> QCoro::Task<void> { co_await work; }(first));
    EXPECT_EQ(cancelRequests(), 1);
    // The key includes the session generation: with the same three ids but a generation one higher
    // it differs, so a newer session isn't mistaken for the one being cleaned up.
    EXPECT_NE(remoteCleanupKey(*snapshot),
        remoteCleanupKey({ .mediaJobId = snapshot->mediaJobId,
            .processingAttemptId = snapshot->processingAttemptId,
            .serverUploadId = snapshot->serverUploadId,
            .sessionGeneration = snapshot->sessionGeneration + 1 }));
}

} // namespace
} // namespace tavoni
