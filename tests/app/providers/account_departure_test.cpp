// An account leaving the device: the boundary, the wipe and the clear of memory, against recording neighbours, the
// real local database and preferences in a file under a fresh data root, on hand-moved time.

#include "app/core/account_boundary.h"
#include "app/data/local_data_wipe_service.h"
#include "app/providers/account_boundary_flow.h"
#include "app/providers/consent_gate.h"
#include "app/providers/device_wipe.h"
#include "app/providers/upload_quiesce_chain.h"
#include "app/services/session/device_owner.h"
#include "platform/log/log.h"
#include "platform/prefs/file_preferences.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/recording_neighbours.h"

#include <chrono>

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;

/// Preferences in a file that refuse to write the list of unfinished wipes while `refuseWipeList` is set.
class WipeListPreferences final : public prefs::Preferences
{
public:
    explicit WipeListPreferences(const QString &folder)
        : m_file(folder)
    {
    }
    bool refuseWipeList = false;

    std::optional<prefs::PrefValue> value(const QString &key) const override { return m_file.value(key); }
    bool setValue(const QString &key, const prefs::PrefValue &value) override
    {
        // A refused write returns false before the file is touched, while writes to other keys go
        // through.
        return !(refuseWipeList && key == pendingWipeKey) && m_file.setValue(key, value);
    }
    bool remove(const QString &key) override { return m_file.remove(key); }
    QStringList keys() const override { return m_file.keys(); }

private:
    prefs::FilePreferences m_file;
};

// Wires the boundary and the wipe to the same neighbours and the same `quiesces`, so the upload
// stop that one starts can be waited for by the other and by TearDown. Members are destroyed in
// reverse order, so whatever holds a reference is declared after what it refers to.
class AccountDepartureTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        // The boundary and the log sink are process-wide and point into this object, so TearDown
        // has to take both back before the fixture dies.
        setAccountBoundary(&generations);
        log::setSink([this](const QString &line) { logLines.append(line); });
        prefs.setString(deviceOwnerKey, QStringLiteral("A"));
        prefs.setBool(consentResolvedKey, true);
    }
    void TearDown() override
    {
        // No stop may outlive the neighbours it calls.
        neighbours.journal.hanging.clear();
        // `hanging` is emptied before the release so that a stop queued behind the released one
        // does not hang in its turn.
        neighbours.journal.releaseHanging();
        EXPECT_TRUE(spinUntil([&] { return !quiesces.inFlight(); }));
        log::setSink({});
        setAccountBoundary(nullptr);
        LocalDatabaseTest::TearDown();
    }

    /// A's records on the device: lectures and folders, and a recording with its media rows.
    void givenAccountRecords()
    {
        stored(lecture(QStringLiteral("t1")));
        stored(result(QStringLiteral("t1")));
        stored(folder(QStringLiteral("f1")));
        stored(category(QStringLiteral("c1")));
        stored(job(QStringLiteral("media_1")));
        stored(asset(QStringLiteral("a1"), QStringLiteral("/data/audio_assets/a1/capture.aac")));
        stored(link(QStringLiteral("a1"), QString(MediaAssetLinkKind::job), QStringLiteral("media_1")));
    }
    // Counts lectures and folders only, because the media rows stay even after a complete
    // sign-out.
    bool recordsRemain() const { return count<LectureEntity>() + count<FolderEntity>() > 0; }

    /// What an explicit sign-out of `account` runs here: the boundary, the wipe, then the clear of memory.
    WipeResult signOut(const QString &account)
    {
        // The stop's future is handed on without being awaited, so the wipe itself learns whether
        // the uploads stopped and whether their data may go.
        async::Future<bool> stopped = boundary.begin(QStringLiteral("logout"), account, SignOutSource::explicitLogout);
        WipeResult result = await(wipe.wipeLeaving(account, stopped));
        boundary.clearInMemoryState();
        return result;
    }

    // Matches a substring and keeps call order, so `Upload.quiesce` finds both `Upload.quiesce(A)`
    // and `Upload.quiesce(B)`, and an empty list means that the call was not made.
    QStringList journalOf(const QString &subsystemOrOperation) const
    {
        return neighbours.journal.entries.filter(subsystemOrOperation);
    }

    async::ManualTime time;
    QTemporaryDir prefsDir;
    WipeListPreferences prefs { prefsDir.path() };
    ManualAccountBoundary generations;
    RecordingNeighbours neighbours;
    // Builds a set of borrowed pointers on each call; the fixture keeps ownership, so nothing may
    // use them after it is gone.
    AccountNeighboursSource served = [this] {
        return AccountNeighbours { &neighbours.uploads, &neighbours.audioStorage, &neighbours.playback,
            &neighbours.navigation, &neighbours.study, &neighbours.chat, &neighbours.quizzes, &neighbours.consent,
            &neighbours.telemetry, &neighbours.library };
    };
    UploadQuiesceChain quiesces;
    AccountBoundaryFlow boundary { served, quiesces };
    LocalDataWipeService localData;
    DeviceWipe wipe { prefs, quiesces, localData, served };
    QStringList logLines;
};

TEST_F(AccountDepartureTest, AnExplicitSignOutRunsBoundaryWipeAndClearInOrder)
{
    givenAccountRecords();

    const WipeResult result = signOut(QStringLiteral("A"));

    EXPECT_EQ(result, (WipeResult { .complete = true, .ran = true, .recordsCleared = true }));
    // The whole journal is compared, so an added, lost or moved call fails the test. The bridge is
    // uninstalled by both the boundary and the wipe, but `Upload.quiesce(A)` appears once: the
    // wipe takes the stop already begun instead of asking for another.
    EXPECT_EQ(neighbours.journal.entries,
        (QStringList {
            // the boundary
            "Upload.clearShareAccountState(1)",
            "Telemetry.clearPendingNavigation",
            "Playback.invalidateVideoPlaybackProvider",
            "Playback.invalidateVideoPlayStateProvider",
            "Navigation.invalidateSectionJumpProvider",
            "Quiz.invalidateQuizAnswerUiProvider",
            "Playback.stopPrefetch",
            "Playback.clearStreamRegistry",
            "Study.uninstallStudyCheckQueueBridge",
            "Library.stopOfflineQueue",
            "Upload.quiesce(A)",
            // the wipe
            "Study.uninstallStudyCheckQueueBridge",
            "Upload.cancelUpload",
            "Upload.clearAllLocalUploadData(A)",
            "Upload.resetFolderNotice",
            "Upload.clearRecentEvents",
            "Telemetry.clearListParseDiagnostics",
            "Telemetry.clearWatermarks(A)",
            "Library.clearSyncState",
            "AudioStorage.clearUserData(A,{sample_lecture})",
            "Library.dropForOwner(A)",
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
    EXPECT_EQ(generations.generation(), 1);
    EXPECT_TRUE(logLines.contains(QStringLiteral("[auth] 계정 경계(logout) — 번호 1")));
}

// SetUp stored the owner and the consent mark. The sign-out removes the mark and keeps the owner,
// and a finished wipe leaves no entry under `pendingWipeKey`.
TEST_F(AccountDepartureTest, AfterAnExplicitSignOutOnlyTheMediaRowsRemainAndTheOwnerIsKept)
{
    givenAccountRecords();

    signOut(QStringLiteral("A"));

    EXPECT_EQ(count<LectureEntity>(), 0);
    EXPECT_EQ(count<LectureResultEntity>(), 0);
    EXPECT_EQ(count<FolderEntity>(), 0);
    EXPECT_EQ(count<CategoryEntity>(), 0);
    EXPECT_EQ(count<MediaUploadJobEntity>(), 1);
    EXPECT_EQ(count<MediaAssetEntity>(), 1);
    EXPECT_EQ(count<MediaAssetLinkEntity>(), 1);
    EXPECT_EQ(readDeviceOwnerId(prefs), QStringLiteral("A"));
    EXPECT_FALSE(prefs.getBool(consentResolvedKey).has_value());
    EXPECT_FALSE(prefs.value(pendingWipeKey).has_value());
}

TEST_F(AccountDepartureTest, SharedFilesWaitingToBeImportedAreDiscardedOnlyForSourcesThatEndTheAccount)
{
    // The returned stops are not awaited here; TearDown spins until `quiesces` has none in flight.
    boundary.begin(QStringLiteral("refresh"), QStringLiteral("A"), SignOutSource::refreshFailed401);
    boundary.begin(QStringLiteral("logout"), QStringLiteral("A"), SignOutSource::explicitLogout);

    // Both sources cause the same call, with the enum's number as argument, so it is left to the
    // upload neighbour to tell them apart.
    EXPECT_EQ(journalOf(QStringLiteral("clearShareAccountState")),
        (QStringList { QStringLiteral("Upload.clearShareAccountState(%1)").arg(int(SignOutSource::refreshFailed401)),
            QStringLiteral("Upload.clearShareAccountState(%1)").arg(int(SignOutSource::explicitLogout)) }));
    EXPECT_EQ(generations.generation(), 2);
}

TEST_F(AccountDepartureTest, UploadsNotKnownToHaveStoppedKeepTheirDataAndTheAccountListed)
{
    givenAccountRecords();
    // With the stop failing, the uploads may still be running, so the wipe has to leave their data
    // alone and report itself incomplete, while it still clears the records.
    neighbours.journal.failing.insert(QStringLiteral("Upload.quiesce"));

    const WipeResult result = signOut(QStringLiteral("A"));

    EXPECT_EQ(result, (WipeResult { .complete = false, .ran = true, .recordsCleared = true }));
    EXPECT_TRUE(journalOf(QStringLiteral("Upload.clearAllLocalUploadData")).isEmpty());
    EXPECT_EQ(count<MediaUploadJobEntity>(), 1);
    EXPECT_FALSE(recordsRemain());
    // The account stays listed so that a later `wipePending` can try the rest again.
    EXPECT_EQ(prefs.getStringList(pendingWipeKey), QStringList { "A" });
    EXPECT_TRUE(logLines.contains(QStringLiteral("[auth] 업로드 정지 실패: Upload.quiesce failed")));
}

TEST_F(AccountDepartureTest, RecordsThatCannotBeClearedLeaveTheWipeIncomplete)
{
    givenAccountRecords();
    localData.setBookCacheHook([]() -> QCoro::Task<void> {
        throw std::runtime_error("page cache busy");
        // Never reached, but it makes the lambda a coroutine: the exception is then carried by the
        // task and thrown where the task is awaited, not where the hook is called.
        co_return;
    });

    const WipeResult result = signOut(QStringLiteral("A"));

    EXPECT_EQ(result, (WipeResult { .complete = false, .ran = true, .recordsCleared = false }));
    EXPECT_TRUE(recordsRemain());
    EXPECT_EQ(prefs.getStringList(pendingWipeKey), QStringList { "A" });
    EXPECT_TRUE(
        logLines.contains(QStringLiteral("[auth] 기기 자료 정리 — 기기 DB 실패(재정리 표시 유지): page cache busy")));
}

TEST_F(AccountDepartureTest, AWipeListThatCannotBeWrittenIsLoggedAndTheWipeStillRuns)
{
    givenAccountRecords();
    // Only the list of pending wipes is refused. A note that cannot be made is no reason to keep
    // A's data, so both the purge and the clearing must be seen below.
    prefs.refuseWipeList = true;

    const WipeResult result = signOut(QStringLiteral("A"));

    EXPECT_TRUE(result.recordsCleared);
    EXPECT_FALSE(recordsRemain());
    EXPECT_EQ(journalOf(QStringLiteral("Upload.clearAllLocalUploadData")),
        QStringList { "Upload.clearAllLocalUploadData(A)" });
    EXPECT_TRUE(logLines.contains(
        QStringLiteral("[auth] 재정리 표시 기록 실패(정리는 계속): the preference store refused the write")));
}

// Traces the list through a failure and a retry: [C] becomes [C, A] when A's watermarks cannot be
// cleared, and [C] again once A's wipe completes. Neither call is for C, so its entry has to
// survive both.
TEST_F(AccountDepartureTest, ALeavingWipeListsOnlyItsOwnAccountAndKeepsEarlierOnesListed)
{
    prefs.setStringList(pendingWipeKey, { QStringLiteral("C") });
    neighbours.journal.failing.insert(QStringLiteral("Telemetry.clearWatermarks"));

    EXPECT_FALSE(await(wipe.wipeLeaving(QStringLiteral("A"), std::nullopt)).complete);
    EXPECT_EQ(prefs.getStringList(pendingWipeKey), (QStringList { "C", "A" }));

    neighbours.journal.failing.clear();
    EXPECT_TRUE(await(wipe.wipeLeaving(QStringLiteral("A"), std::nullopt)).complete);
    EXPECT_EQ(prefs.getStringList(pendingWipeKey), QStringList { "C" });
}

// A listed account that is no longer the owner loses only what is kept under its own name, because
// the records and the device-wide state now belong to the new owner. If it is still the owner,
// those go too.
TEST_F(AccountDepartureTest, APendingWipeWorksOnlyThroughTheListedAccounts)
{
    struct Case
    {
        const char *name;
        QString owner;
        bool deviceWide;
    };
    // In this order: the first case leaves the records for the second.
    givenAccountRecords();
    for (const Case &c : { Case { "the owner entered since: its records stay", "B", false },
             Case { "the owner itself is listed: the device is cleared", "A", true } }) {
        SCOPED_TRACE(c.name);
        // The journal and both preferences are set afresh, because the previous pass appended
        // calls and removed the list.
        neighbours.journal.entries.clear();
        prefs.setString(deviceOwnerKey, c.owner);
        prefs.setStringList(pendingWipeKey, { QStringLiteral("A") });

        const WipeResult result = await(wipe.wipePending());

        // `recordsCleared` is expected true even for owner B, whose records stay, so it means that
        // no clearing failed, not that the tables are empty.
        EXPECT_EQ(result, (WipeResult { .complete = true, .ran = true, .recordsCleared = true }));
        // A pending wipe is handed no running stop, so it asks for one itself.
        // `AudioStorage.clearUserData` and `Library.dropForOwner` are in neither expected list.
        QStringList expected { "Study.uninstallStudyCheckQueueBridge", "Upload.quiesce(A)", "Upload.cancelUpload",
            "Upload.clearAllLocalUploadData(A)" };
        if (c.deviceWide)
            expected << "Upload.resetFolderNotice"
                     << "Upload.clearRecentEvents"
                     << "Telemetry.clearListParseDiagnostics";
        expected << "Telemetry.clearWatermarks(A)";
        if (c.deviceWide)
            expected << "Library.clearSyncState";
        EXPECT_EQ(neighbours.journal.entries, expected);
        EXPECT_EQ(recordsRemain(), !c.deviceWide);
        EXPECT_FALSE(prefs.value(pendingWipeKey).has_value());
    }
}

TEST_F(AccountDepartureTest, APendingWipeWithNothingListedDoesNothing)
{
    givenAccountRecords();

    // Having nothing to do counts as complete; `ran` alone tells this from a wipe that did the
    // work.
    EXPECT_EQ(await(wipe.wipePending()), (WipeResult { .complete = true, .ran = false, .recordsCleared = true }));

    EXPECT_TRUE(neighbours.journal.entries.isEmpty());
    EXPECT_TRUE(recordsRemain());
}

// The purge fails for both A and C, so both stay listed, in their old order.
TEST_F(AccountDepartureTest, APendingWipeKeepsListedOnlyTheAccountsItCouldNotFinish)
{
    prefs.setString(deviceOwnerKey, QStringLiteral("B"));
    prefs.setStringList(pendingWipeKey, { QStringLiteral("A"), QStringLiteral("C") });
    neighbours.journal.failing.insert(QStringLiteral("Upload.clearAllLocalUploadData"));

    const WipeResult result = await(wipe.wipePending());

    EXPECT_FALSE(result.complete);
    EXPECT_EQ(prefs.getStringList(pendingWipeKey), (QStringList { "A", "C" }));
    EXPECT_TRUE(journalOf(QStringLiteral("(none)")).isEmpty()) << "no owner-less upload purge";
}

TEST_F(AccountDepartureTest, AStopWaitsForTheOneBeforeItAtMostFortyFiveSeconds)
{
    // A call made while the name is in `hanging` stays open, so only A's stop hangs; B's, reached
    // after the name is taken out, can finish at once.
    neighbours.journal.hanging.insert(QStringLiteral("Upload.quiesce"));
    async::Future<bool> first = quiesces.quiesce(neighbours.uploads, QStringLiteral("A"));
    neighbours.journal.hanging.clear();

    async::Future<bool> second = quiesces.quiesce(neighbours.uploads, QStringLiteral("B"));
    // 44 s is one short of the limit, so B's stop has not even been asked of the uploads. One more
    // second makes 45 and lets it through.
    time.advance(44s);
    drainEvents();
    EXPECT_FALSE(second.isFinished());
    EXPECT_EQ(journalOf(QStringLiteral("Upload.quiesce")), QStringList { "Upload.quiesce(A)" });

    time.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return second.isFinished(); }));
    EXPECT_FALSE(second.result()) << "the first had not stopped, although the second's own stop succeeded";
    EXPECT_EQ(journalOf(QStringLiteral("Upload.quiesce")), (QStringList { "Upload.quiesce(A)", "Upload.quiesce(B)" }));
    // Only the wait was given up, not A's stop: its future stays open until the release, and only
    // then is nothing in flight.
    EXPECT_FALSE(first.isFinished());
    neighbours.journal.releaseHanging();
    ASSERT_TRUE(spinUntil([&] { return first.isFinished(); }));
    EXPECT_FALSE(quiesces.inFlight().has_value());
}

TEST_F(AccountDepartureTest, AStopThatFollowsAFinishedOneInTimeReportsItsOwnResult)
{
    neighbours.journal.hanging.insert(QStringLiteral("Upload.quiesce"));
    async::Future<bool> first = quiesces.quiesce(neighbours.uploads, QStringLiteral("A"));
    neighbours.journal.hanging.clear();
    async::Future<bool> second = quiesces.quiesce(neighbours.uploads, QStringLiteral("B"));

    // 30 s is inside the 45 s limit, so B's stop starts because A's finished, and its result is
    // not marked down for a timeout.
    time.advance(30s);
    neighbours.journal.releaseHanging();

    ASSERT_TRUE(spinUntil([&] { return second.isFinished(); }));
    EXPECT_TRUE(first.result());
    EXPECT_TRUE(second.result());
    EXPECT_EQ(journalOf(QStringLiteral("Upload.quiesce")), (QStringList { "Upload.quiesce(A)", "Upload.quiesce(B)" }));
}

} // namespace
} // namespace tavoni::test
