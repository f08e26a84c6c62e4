// Accounts coming and going: what an explicit sign-out leaves on the device, sign-outs whose calls hang or fail,
// and how the device is settled for the account that enters after another, after an unfinished wipe, or when it
// cannot be cleaned.

#include "app/models/sample_lecture_id.h"
#include "app/providers/sign_in_messages.h"
#include "app/services/library/sample_lecture_service.h"
#include "platform/time/iso8601.h"
#include "tests/app/providers/account_session_fixture.h"

#include <chrono>

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;
using enum AuthPhase;
using fakebackend::FakeAuthRoute;

/// The journal without the hand-over of the consented account, which follows every transition.
QStringList withoutHandOvers(QStringList journal)
{
    // Works on its own copy, so the neighbours' journal keeps the entries, and matches by prefix
    // because each entry ends in its argument.
    journal.removeIf([](const QString &entry) { return entry.startsWith(u"Telemetry.setConsentedAccount"); });
    return journal;
}

TEST_F(AccountSessionTest, TheFirstSignInMakesTheAccountTheOwnerWipesNothingAndStartsItsServicesInOrder)
{
    accountRoutes.setRequiredConsents({});
    startApp();

    signInA();

    ASSERT_EQ(phase(), authenticated);
    EXPECT_EQ(owner(), idA());
    EXPECT_EQ(state().refreshEpoch, 0);
    const QString a = idA();
    // `Library.reconcileForUser` is expected twice, once while the device is settled and once on
    // entry. No stop or purge of uploads may appear, since no earlier owner is on record.
    EXPECT_EQ(withoutHandOvers(neighbours.journal.entries),
        (QStringList {
            // settling
            "AudioStorage.retryPendingUserFiles",
            "Library.reconcileForUser(" + a + ")",
            "Upload.activateUploadScope(" + a + ")",
            // entry
            "Upload.replayRecentEvents",
            "Library.reconcileForUser(" + a + ")",
            "Telemetry.registerToken",
            "Consent.syncFromServer",
            "Telemetry.triggerSync",
            "Playback.flush",
            "Library.runIfNeeded(" + a + ")",
            "AudioStorage.storageSaverSweep",
            "Playback.startPrefetch",
            "Library.dropByPathPrefix(/api/v1/notes/)",
            "Study.installStudyCheckQueueBridge",
            "Library.startOfflineQueue",
        }));
    // Install attribution may measure the user the server confirmed.
    EXPECT_EQ(
        journalOf(QStringLiteral("Telemetry.setConsentedAccount")).last(), "Telemetry.setConsentedAccount(" + a + ")");
}

TEST_F(AccountSessionTest, AFailedInitialSyncIsLoggedAndTheLaterServicesStillStart)
{
    startApp();
    neighbours.journal.failing.insert(QStringLiteral("Library.runIfNeeded"));

    signInA();

    ASSERT_EQ(phase(), authenticated);
    const QStringList failures = logLines.filter(QStringLiteral("[auth] 초기 동기화 실패(무시): "));
    ASSERT_EQ(failures.size(), 1) << logLines.join('\n').toStdString();
    EXPECT_TRUE(failures.first().startsWith(QStringLiteral("[auth] 초기 동기화 실패(무시): ")));
    EXPECT_TRUE(failures.first().contains(QStringLiteral("Library.runIfNeeded failed")));
    // The queue is started after the sync in the entry order, so its start shows that the failure
    // did not end the sequence.
    EXPECT_EQ(journalOf(QStringLiteral("Library.startOfflineQueue")).size(), 1);
}

TEST_F(AccountSessionTest, AnotherAccountEnteringHasThePreviousOwnersDataWipedAndTheScreensReload)
{
    startApp();
    // The owner is written straight into the preferences, which exist only once `startApp` has
    // made them; A never signs in here.
    prefsFile->setString(deviceOwnerKey, idA());
    givenDeviceRecords(QStringLiteral("A"));

    signInB();

    ASSERT_TRUE(signedIn());
    EXPECT_EQ(owner(), idB());
    EXPECT_FALSE(lectureRecordsRemain());
    EXPECT_TRUE(pendingWipes().isEmpty());
    EXPECT_EQ(journalOf(QStringLiteral("Upload.clearShareAccountState")),
        QStringList { "Upload.clearShareAccountState(none)" })
        << "the boundary of a switch keeps shared files waiting to be imported";
    EXPECT_EQ(journalOf(QStringLiteral("Upload.clearAllLocalUploadData")),
        QStringList { "Upload.clearAllLocalUploadData(" + idA() + ")" });
    EXPECT_FALSE(journalOf(QStringLiteral("Library.resetLectureCache")).isEmpty());
    EXPECT_EQ(journalOf(QStringLiteral("Library.ensureInstalled")), QStringList { "Library.ensureInstalled" });
    // One wipe moves the epoch from 0 to 1, where a first sign-in leaves it at 0.
    EXPECT_EQ(state().refreshEpoch, 1);
}

TEST_F(AccountSessionTest, UploadsOfThePreviousOwnerNotKnownToHaveStoppedStayListedAndTheEnteringAccountKeepsItsData)
{
    startApp();
    prefsFile->setString(deviceOwnerKey, idA());
    givenDeviceRecords(QStringLiteral("A"));
    // This stays set across the restart below, because the neighbours outlive the app, so the
    // second attempt at A's uploads fails as well.
    neighbours.journal.failing.insert(QStringLiteral("Upload.quiesce"));

    signInB();

    ASSERT_TRUE(signedIn());
    // B may own the device although A's wipe is unfinished, because A's name is kept in the
    // pending list.
    EXPECT_EQ(owner(), idB());
    EXPECT_EQ(pendingWipes(), QStringList { idA() });
    EXPECT_TRUE(journalOf(QStringLiteral("Upload.clearAllLocalUploadData")).isEmpty());
    EXPECT_EQ(count<MediaUploadJobEntity>(), 1);
    EXPECT_FALSE(lectureRecordsRemain());

    // WHEN B's records are stored and B's session is restored at the next start
    stored(lecture(QStringLiteral("B-t1")));
    neighbours.journal.entries.clear();
    // `stopApp` keeps the credential store, so the new run restores B's session without a call to
    // `signInB`. The journal was emptied first so that it holds only this run's calls.
    stopApp();
    startApp();
    ASSERT_TRUE(waitFor([&] { return signedIn(); }));
    settle();

    // THEN nothing of B's is wiped; only A's remainder is tried again
    EXPECT_EQ(state().userId, idB());
    EXPECT_EQ(count<LectureEntity>(), 1);
    // B owns the device now, so the pending wipe tries A's uploads again but must leave the sync
    // state and the library's queued edits alone.
    EXPECT_EQ(journalOf(QStringLiteral("Upload.quiesce")), QStringList { "Upload.quiesce(" + idA() + ")" });
    EXPECT_TRUE(journalOf(QStringLiteral("Upload.clearAllLocalUploadData")).isEmpty());
    EXPECT_TRUE(journalOf(QStringLiteral("Library.dropForOwner")).isEmpty());
    EXPECT_TRUE(journalOf(QStringLiteral("Library.clearSyncState")).isEmpty());
    EXPECT_EQ(owner(), idB());
}

// A switch that can neither list the previous owner's unfinished wipe nor confirm its uploads stopped leaves that
// owner in place, so every start of the entering account wipes for it again: that must never take the entering
// account's own unsent edits with it.
TEST_F(AccountSessionTest, AnEditQueuedAfterASwitchWhoseWipeCouldNotBeListedSurvivesTheRestartAndIsSent)
{
    const ApiEditRequest edit = quizAttemptRequest(true, 3, QStringLiteral("qs-1"), QStringLiteral("B"));
    backend.on("POST", "/api/v1/quizzes/:id/attempts", fakebackend::Reply::json(200, "{}"));
    // Set before `startApp`, which reads `realEditQueue` when it builds the run. `offline` is
    // written directly since no listener exists yet; while it is true, the edit stays in the
    // queue.
    realEditQueue = true;
    links.offline = true;
    startApp();
    prefsFile->setString(deviceOwnerKey, idA());
    // The refusal belongs to this run's preferences object and ends with it, while the failing
    // stop belongs to the neighbours and lasts. After the restart the list can be written, but the
    // uploads still do not stop.
    prefsFile->refused.insert(pendingWipeKey);
    neighbours.journal.failing.insert(QStringLiteral("Upload.quiesce"));

    signInB();
    ASSERT_TRUE(signedIn());
    ASSERT_EQ(owner(), idA()) << "a wipe neither finished nor listed must leave the previous owner in place";
    LibraryServices &library = *container->read(libraryServicesProvider)->get();
    // The edit carries B's id although the device still names A as owner; the wipe that runs after
    // the restart has to respect that difference.
    await(library.enqueueRequest(edit, library.clearGeneration(), idB(), std::nullopt));
    ASSERT_EQ(await(editQueue->pendingEditsUnder(QStringLiteral("/api/v1/quizzes/"))).size(), 1);

    // WHEN the app starts again, still offline, and B's session is restored
    neighbours.journal.entries.clear();
    stopApp();
    startApp();
    ASSERT_TRUE(waitFor([&] { return signedIn(); }));
    settle();

    // THEN the previous owner's wipe ran again and B's edit is still queued
    ASSERT_EQ(state().userId, idB());
    EXPECT_EQ(journalOf(QStringLiteral("Library.dropForOwner")), QStringList { "Library.dropForOwner(" + idA() + ")" });
    // Read from the new run's queue, which was built over the reopened preferences file, so the
    // edit must have been stored there.
    const QList<QueuedEdit> queued = await(editQueue->pendingEdits());
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued.first().path, edit.path);
    EXPECT_EQ(queued.first().userId, idB());

    // AND once the device is online it is sent, as B
    links.setOffline(false);
    time.advance(3s);
    ASSERT_TRUE(waitFor([&] { return !backend.requestsTo("POST", edit.path.toStdString()).empty(); }));
    const fakebackend::RecordedRequest sent = backend.requestsTo("POST", edit.path.toStdString()).front();
    const std::optional<std::string> bearer = sent.header("Authorization");
    ASSERT_TRUE(bearer && bearer->rfind("Bearer ", 0) == 0);
    // `Bearer ` is 7 characters long, so `substr(7)` leaves the token, and the service answers
    // with the id of the user it belongs to. This proves that the edit did not go out as A.
    EXPECT_EQ(service.isAccessTokenValid(bearer->substr(7)), userB.id);
    // The request reaches the backend before the queue has handled the answer, so the removal from
    // the stored list is waited for.
    EXPECT_TRUE(waitFor([&] {
        return prefsFile->getStringList(QStringLiteral("offline_edit_queue_v1")).value_or(QStringList()).isEmpty();
    })) << "the edit stayed queued after it was sent";
}

// The same unlisted switch while an older account's wipe is pending: finishing that older wipe must not make the
// entering account the owner, or nothing would name the previous owner's jobs and files any more.
TEST_F(AccountSessionTest, APendingWipeAfterASwitchThatCouldNotListThePreviousOwnerLeavesThatOwnerInPlace)
{
    const QString older = QStringLiteral("user-older");
    startApp();
    prefsFile->setString(deviceOwnerKey, idA());
    prefsFile->setStringList(pendingWipeKey, { older });
    // The refusal starts after the test's own writes; set earlier, it would have turned down the
    // list above.
    prefsFile->refused.insert(pendingWipeKey);
    neighbours.journal.failing.insert(QStringLiteral("Upload.quiesce"));

    signInB();

    ASSERT_TRUE(signedIn());
    EXPECT_EQ(journalOf(QStringLiteral("Upload.quiesce")),
        (QStringList { "Upload.quiesce(" + idA() + ")", "Upload.quiesce(" + older + ")" }))
        << "the older account's pending wipe ran in the same settlement";
    EXPECT_EQ(owner(), idA());

    // WHEN the list can be written and the uploads stop again, and B's session is restored at the next start
    prefsFile->refused.clear();
    // Cleared before the restart so that A's stop succeeds in the next run; A can then be purged
    // and give up the device to B.
    neighbours.journal.failing.clear();
    neighbours.journal.entries.clear();
    stopApp();
    startApp();
    ASSERT_TRUE(waitFor([&] { return signedIn(); }));
    settle();

    // THEN the previous owner's uploads and files are wiped and B owns the device
    EXPECT_EQ(journalOf(QStringLiteral("Upload.clearAllLocalUploadData")).value(0),
        "Upload.clearAllLocalUploadData(" + idA() + ")");
    // The closing bracket is left out because the entry goes on with the ids to keep, as in
    // `AudioStorage.clearUserData(A,{sample_lecture})`.
    EXPECT_FALSE(journalOf("AudioStorage.clearUserData(" + idA()).isEmpty());
    EXPECT_EQ(owner(), idB());
}

// The study-check writes wait in the queue until the signed-in account's services install their acknowledgers,
// and wait again once the account has left.
TEST_F(AccountSessionTest, AStudyCheckQueuedBeforeSignInIsSentAndAcknowledgedAndOneAfterTheBoundaryWaits)
{
    const QString path = studyCheckPath(QStringLiteral("L1"));
    backend.on("PUT", "/api/v1/lectures/:id/study-check",
        fakebackend::Reply::json(200, R"({"checked_indices":[0],"updated_at":"2026-03-01T00:00:00.000Z"})"));
    realEditQueue = true;
    // Takes effect only together with `realEditQueue`, and both are read by `startApp`.
    realStudy = true;
    startApp();
    // Puts the write straight into the run's queue under A's id, so one can be added while nobody
    // is signed in.
    const auto enqueue = [this](QList<qint64> indices) {
        await(editQueue->enqueueRequest(
            studyCheckPutRequest(QStringLiteral("L1"), indices, std::nullopt, QStringLiteral("first")),
            editQueue->clearGeneration(), idA(), studyCheckQueueMergeKey(QStringLiteral("L1"))));
    };
    enqueue({ 0 });

    signInA();
    ASSERT_TRUE(signedIn());
    ASSERT_TRUE(waitFor([&] { return StudyCheckRepository().read(QStringLiteral("L1")).has_value(); }))
        << "the write went out and its answer reached the local copy";
    EXPECT_EQ(backend.requestsTo("PUT", path.toStdString()).size(), 1u);
    // The timestamp can only have come from the backend's reply, so the answer was stored and not
    // just the request.
    EXPECT_EQ(StudyCheckRepository().read(QStringLiteral("L1")),
        (StudyCheckValue { { 0 }, time::parseIso(u"2026-03-01T00:00:00.000Z") }));
    EXPECT_TRUE(await(editQueue->pendingEdits()).isEmpty());

    finish(notifier().logout());
    ASSERT_FALSE(signedIn());
    enqueue({ 0, 1 });
    settle();
    // Still 1, the write from before: the boundary stopped the queue and took the bridge away, so
    // { 0, 1 } waits for the account to return.
    EXPECT_EQ(backend.requestsTo("PUT", path.toStdString()).size(), 1u);
    EXPECT_EQ(await(editQueue->pendingEdits()).size(), 1);

    // The account's next entry installs the acknowledgers again, and the write goes out.
    signInA();
    ASSERT_TRUE(signedIn());
    EXPECT_TRUE(waitFor([&] {
        return prefsFile->getStringList(QStringLiteral("offline_edit_queue_v1")).value_or(QStringList()).isEmpty();
    }));
    // The count runs over the whole test: one write from the first sign-in and one from the
    // second.
    EXPECT_EQ(backend.requestsTo("PUT", path.toStdString()).size(), 2u);
}

TEST_F(AccountSessionTest, AnAccountThatLeftWithUploadsStillRunningKeepsThemWhenItEntersAgain)
{
    startApp();
    signInA();
    ASSERT_TRUE(signedIn());
    givenDeviceRecords(QStringLiteral("A"));
    // With its uploads not known to have stopped, A stays on the pending list after the sign-out.
    // The next sign-in must drop that entry without acting on it, or it would delete the data of
    // the account that has just come back.
    neighbours.journal.failing.insert(QStringLiteral("Upload.quiesce"));
    finish(notifier().logout());
    ASSERT_EQ(pendingWipes(), QStringList { idA() });
    neighbours.journal.entries.clear();

    signInA();

    ASSERT_TRUE(signedIn());
    EXPECT_TRUE(pendingWipes().isEmpty());
    EXPECT_EQ(owner(), idA());
    EXPECT_TRUE(journalOf(QStringLiteral("Upload.clearAllLocalUploadData")).isEmpty());
    // Not even a stop is asked for. The failing stop is still set, so A left the list without its
    // wipe having been completed.
    EXPECT_TRUE(journalOf(QStringLiteral("Upload.quiesce")).isEmpty());
    EXPECT_EQ(count<MediaUploadJobEntity>(), 1);
}

// The sign-out's wipe takes the sample lecture's row with the others; the same account entering again in the same
// run has nothing to settle, so only the sign-in can bring the sample back before the next start.
TEST_F(AccountSessionTest, AnAccountEnteringAgainAfterItsSignOutGetsTheSampleLectureBack)
{
    struct Row
    {
        const char *name;
        bool sampleBackBeforeTheSignIn;
        bool installs;
    };
    const Row rows[] = {
        { "the sign-out's wipe took the sample", false, true },
        { "the sample is there again", true, false },
    };
    startApp();
    // The recorder answers from the real database, so a sample stored or wiped by the test decides
    // whether an install is due.
    neighbours.library.sampleInstalled = [] { return SampleLectureService::isInstalled(); };
    signInA();
    ASSERT_TRUE(signedIn());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Makes sure that the sign-out has a sample to take, without storing it again when it is
        // already there.
        if (!SampleLectureService::isInstalled())
            stored(lecture(kSampleLectureId));
        finish(notifier().logout());
        // The sample is gone with the rest, so in the second row it is present because of the
        // store below, not as a leftover.
        ASSERT_EQ(count<LectureEntity>(), 0);
        if (row.sampleBackBeforeTheSignIn)
            stored(lecture(kSampleLectureId));
        neighbours.journal.entries.clear();
        // Taken after the sign-out, so that only a change made by the sign-in counts.
        const qint64 epochBefore = state().refreshEpoch;

        signInA();

        ASSERT_TRUE(signedIn());
        EXPECT_EQ(journalOf(QStringLiteral("Library.ensureInstalled")).size(), row.installs ? 1 : 0);
        EXPECT_EQ(state().refreshEpoch, epochBefore + (row.installs ? 1 : 0)) << "the screens reload to show it";
    }
}

TEST_F(AccountSessionTest, ADeviceThatCannotBeSettledTurnsTheEnteringAccountAway)
{
    struct Row
    {
        const char *name;
        std::function<void()> given;
    };
    // Three ways for settling to fail: A's records cannot be wiped; the owner's key holds a bool
    // where an id is expected, so the owner is unknown; and B cannot be written down as first
    // owner. In each case letting B in could mix its data with someone else's.
    const Row rows[] = {
        { "the records cannot be cleared",
            [this] {
                prefsFile->setString(deviceOwnerKey, idA());
                localData.setBookCacheHook([]() -> QCoro::Task<void> {
                    throw std::runtime_error("page cache busy");
                    co_return;
                });
            } },
        { "the owner cannot be read", [this] { prefsFile->setBool(deviceOwnerKey, true); } },
        { "the first owner cannot be written", [this] { prefsFile->refused.insert(deviceOwnerKey); } },
    };
    startApp();
    int rowNumber = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Emptied before the removals, because `remove` also turns down a refused key.
        prefsFile->refused.clear();
        prefsFile->remove(deviceOwnerKey);
        prefsFile->remove(pendingWipeKey);
        localData.setBookCacheHook({});
        // Records from an earlier row may still be there, so each row uses new ids: A1, A2, A3.
        givenDeviceRecords(QStringLiteral("A%1").arg(++rowNumber));
        row.given();

        signInB();

        EXPECT_EQ(phase(), unauthenticated);
        EXPECT_EQ(state().errorMessage, deviceNotClearedMessage);
        // The password was accepted, so the session made for B has to be given up too, or the next
        // start could restore it.
        EXPECT_FALSE(client->currentSession());
        // What the owner key holds differs from row to row; the common rule is that B was not
        // recorded.
        EXPECT_NE(owner(), idB());
    }
}

TEST_F(AccountSessionTest, AnExplicitSignOutRunsBoundaryWipeAndClearInOrderAndLeavesOnlyTheMediaRows)
{
    startApp();
    signInA();
    ASSERT_TRUE(signedIn());
    givenDeviceRecords(QStringLiteral("A"));
    // Drops the calls of the sign-in, so that the list below begins with the boundary.
    neighbours.journal.entries.clear();

    finish(notifier().logout());

    EXPECT_EQ(phase(), unauthenticated);
    const QString a = idA();
    // The notifier adds one step to the boundary, wipe and clear: the token is deleted on the
    // server after the uploads were told to stop and before anything local is purged.
    EXPECT_EQ(withoutHandOvers(neighbours.journal.entries),
        (QStringList {
            // the boundary
            QStringLiteral("Upload.clearShareAccountState(%1)").arg(int(SignOutSource::explicitLogout)),
            "Telemetry.clearPendingNavigation",
            "Playback.invalidateVideoPlaybackProvider",
            "Playback.invalidateVideoPlayStateProvider",
            "Navigation.invalidateSectionJumpProvider",
            "Quiz.invalidateQuizAnswerUiProvider",
            "Playback.stopPrefetch",
            "Playback.clearStreamRegistry",
            "Study.uninstallStudyCheckQueueBridge",
            "Library.stopOfflineQueue",
            "Upload.quiesce(" + a + ")",
            // the server calls
            "Telemetry.deleteServerToken(token)",
            // the wipe
            "Study.uninstallStudyCheckQueueBridge",
            "Upload.cancelUpload",
            "Upload.clearAllLocalUploadData(" + a + ")",
            "Upload.resetFolderNotice",
            "Upload.clearRecentEvents",
            "Telemetry.clearListParseDiagnostics",
            "Telemetry.clearWatermarks(" + a + ")",
            "Library.clearSyncState",
            "AudioStorage.clearUserData(" + a + ",{sample_lecture})",
            "Library.dropForOwner(" + a + ")",
            // the clear of memory
            "Upload.cancelUpload",
            "Library.invalidateFolderListProvider",
            "Chat.invalidateChatProvider",
            "Quiz.invalidateQuizProvider",
            "Playback.invalidateAudioProvider",
            "Navigation.invalidateNavigationProvider",
            "Library.resetLectureCache",
            "Library.resetFolderCache",
            "Telemetry.unregisterToken",
            "Consent.clearLocal",
        }));
    EXPECT_EQ(count<LectureEntity>(), 0);
    EXPECT_EQ(count<FolderEntity>(), 0);
    EXPECT_EQ(count<MediaUploadJobEntity>(), 1);
    EXPECT_EQ(count<MediaAssetEntity>(), 1);
    EXPECT_EQ(count<MediaAssetLinkEntity>(), 1);
    // The owner outlives its sign-out, so a different account entering next is recognised as a
    // switch and the wipe runs for A.
    EXPECT_EQ(owner(), idA());
    EXPECT_TRUE(pendingWipes().isEmpty());
    EXPECT_FALSE(client->currentSession());
}

TEST_F(AccountSessionTest, ASignOutWhoseServerCallsHangGoesOnToTheWipeAfterEightSeconds)
{
    startApp();
    signInA();
    ASSERT_TRUE(signedIn());
    // Two calls are held, the logout at the service and the token deletion among the neighbours;
    // TearDown releases both.
    service.hold(FakeAuthRoute::Logout);
    neighbours.journal.hanging.insert(QStringLiteral("Telemetry.deleteServerToken"));
    neighbours.journal.entries.clear();

    // Not awaited, because the sign-out cannot get on until the test moves the time.
    const async::Future<void> out = notifier().logout();
    // Time moves only once the token deletion is known to be waiting, so the eight seconds are
    // counted from calls that have begun.
    ASSERT_TRUE(waitFor([&] { return neighbours.journal.waitingCalls() == 1; }));
    settle();
    time.advance(7s);
    settle();
    // At 7 s the limit is not reached and no upload data is purged; the next second makes 8.
    EXPECT_EQ(phase(), signingOut);
    EXPECT_TRUE(journalOf(QStringLiteral("Upload.clearAllLocalUploadData")).isEmpty());

    time.advance(1s);
    ASSERT_TRUE(waitFor([&] { return out.isFinished(); }));
    EXPECT_EQ(phase(), unauthenticated);
    EXPECT_EQ(journalOf(QStringLiteral("Upload.clearAllLocalUploadData")),
        QStringList { "Upload.clearAllLocalUploadData(" + idA() + ")" });
    EXPECT_TRUE(logLines.contains(
        QStringLiteral("[auth] 로그아웃 통신이 8초를 넘겨 남은 통신은 배경에서 계속 진행 — 로컬 정리로 넘어간다")));
}

TEST_F(AccountSessionTest, ASignOutWhoseEveryStepFailsStillEndsSignedOut)
{
    startApp();
    signInA();
    ASSERT_TRUE(signedIn());
    // The names are those of the ordered sign-out journal in the test of the explicit sign-out. A
    // step added there belongs here too, or its failure goes untested.
    for (const char *operation :
        { "Upload.clearShareAccountState", "Telemetry.clearPendingNavigation",
            "Playback.invalidateVideoPlaybackProvider", "Playback.invalidateVideoPlayStateProvider",
            "Navigation.invalidateSectionJumpProvider", "Quiz.invalidateQuizAnswerUiProvider", "Playback.stopPrefetch",
            "Playback.clearStreamRegistry", "Study.uninstallStudyCheckQueueBridge", "Library.stopOfflineQueue",
            "Upload.quiesce", "Telemetry.deleteServerToken", "Upload.cancelUpload", "Upload.clearAllLocalUploadData",
            "Upload.resetFolderNotice", "Upload.clearRecentEvents", "Telemetry.clearListParseDiagnostics",
            "Telemetry.clearWatermarks", "Library.clearSyncState", "AudioStorage.clearUserData", "Library.dropForOwner",
            "Library.invalidateFolderListProvider", "Chat.invalidateChatProvider", "Quiz.invalidateQuizProvider",
            "Playback.invalidateAudioProvider", "Navigation.invalidateNavigationProvider", "Library.resetLectureCache",
            "Library.resetFolderCache", "Telemetry.unregisterToken", "Consent.clearLocal" })
        neighbours.journal.failing.insert(QString::fromUtf8(operation));
    service.failNext(10, 500, FakeAuthRoute::Logout);
    // Replaces the whole set: neither the list of pending wipes nor the consent mark can be
    // written or removed.
    prefsFile->refused = { pendingWipeKey, consentResolvedKey };
    localData.setBookCacheHook([]() -> QCoro::Task<void> {
        throw std::runtime_error("page cache busy");
        co_return;
    });

    finish(notifier().logout());

    // Only the end state is checked: whatever could not be cleaned, the user must be signed out
    // and no session may be left.
    EXPECT_EQ(phase(), unauthenticated);
    EXPECT_FALSE(state().userId);
    EXPECT_FALSE(client->currentSession());
}

TEST_F(AccountSessionTest, EachSignInReplaysTheUploadDiagnosticsOnce)
{
    startApp();
    signInA();
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(journalOf(QStringLiteral("Upload.replayRecentEvents")).size(), 1);

    finish(notifier().logout());
    signInA();

    ASSERT_TRUE(signedIn());
    // The journal is not emptied between the two sign-ins, so 2 means one replay for each.
    EXPECT_EQ(journalOf(QStringLiteral("Upload.replayRecentEvents")).size(), 2);
}

TEST_F(AccountSessionTest, ARefreshBeforeAnUploadKeepsTheSessionOnANetworkFailureAndSignsOutWhenRefused)
{
    struct Row
    {
        const char *name;
        std::function<void()> given;
        bool signedOutAfter;
    };
    const Row rows[] = {
        { "the service refuses the session", [this] { service.revokeSessionsOf(demo.id); }, true },
        { "the service does not answer", [this] { service.failNext(1, 503, FakeAuthRoute::Token); }, false },
    };
    startApp();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a session of its own, as the first one ends signed out.
        signInA();
        ASSERT_TRUE(signedIn());
        neighbours.journal.entries.clear();
        // Applied after the sign-in, so that the single 503 is met by the refresh and not used up
        // earlier.
        row.given();

        const async::Future<bool> refreshed = notifier().refreshSessionForUpload();
        ASSERT_TRUE(waitFor([&] { return refreshed.isFinished(); }));
        settle();

        // The caller gets false in both rows; what differs is whether the session is kept for
        // another try.
        EXPECT_FALSE(refreshed.result());
        EXPECT_EQ(signedIn(), !row.signedOutAfter);
        EXPECT_EQ(client->currentSession().has_value(), !row.signedOutAfter);
        // A refused session ends like any sign-out the client makes: no wipe.
        EXPECT_TRUE(journalOf(QStringLiteral("Upload.clearAllLocalUploadData")).isEmpty());
    }
}

TEST_F(AccountSessionTest, DeletionIsAskedOfTheServerAndItsCancellationForgetsTheDateButKeepsThePhase)
{
    backend.on("DELETE", "/api/v1/user",
        fakebackend::Reply::json(200, R"({"grace_period_days":30,"deletion_scheduled_at":"2030-01-02T03:04:05Z"})"));
    backend.on("POST", "/api/v1/user/cancel-deletion", fakebackend::Reply::json(200, R"({"account_status":"active"})"));
    startApp();
    signInA();
    ASSERT_TRUE(signedIn());
    // Being signed in covers both authenticated and needsConsent, so the later phase is compared
    // with this one instead of with a fixed value.
    const AuthPhase before = phase();

    const async::Future<AccountDeletion> asked = notifier().requestAccountDeletion();
    ASSERT_TRUE(waitFor([&] { return asked.isFinished(); }));
    EXPECT_EQ(asked.result().gracePeriodDays, 30);
    EXPECT_EQ(asked.result().deletionScheduledAt, QStringLiteral("2030-01-02T03:04:05Z"));

    // The next check of the session reads the scheduled date from the server.
    backend.on("GET", "/api/v1/user/session",
        fakebackend::Reply::json(
            200, R"({"account_status":"deletion_pending","deletion_scheduled_at":"2030-01-02T03:04:05Z"})"));
    // Signing the same account in again triggers the check, and the reply above brings the date
    // into `state()`.
    signInA();
    ASSERT_TRUE(waitFor([&] { return state().deletionScheduledAt.has_value(); }));

    finish(notifier().cancelAccountDeletion());

    EXPECT_FALSE(state().deletionScheduledAt);
    EXPECT_EQ(phase(), before);
}

} // namespace
} // namespace tavoni::test
