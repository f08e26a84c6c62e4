/*
 * Checks the recording screen's controller against a fake host recorder, the local database and a
 * clock moved by hand. A test gets a controller from open(), or one already recording from
 * recording(), then feeds it time with record() or host snapshots with push(), acts, and lets
 * pending work finish with settle(). Results are read from the controller's progress, the stored
 * assets and jobs, and the fixture's lists of what was told, asked, uploaded and navigated to.
 * Host and database outlive a controller, so tables that leave a session behind reset the
 * controller first, then stop a host still active, then clear the jobs.
 */
#include "app/core/formatters.h"
#include "app/data/local_database.h"
#include "app/services/recording/desktop_recording_error.h"
#include "app/services/recording/native_recording_errors.h"
#include "app/views/recording/recording_texts.h"
#include "platform/log/log.h"
#include "tests/app/views/recording/recording_flow_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace tavoni {
namespace {

namespace texts = recording_texts;
using State = RecordingController::State;
using namespace std::chrono_literals;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class RecordingControllerTest : public test::RecordingFlowTest
{
};

// Queries the database each time, so a test sees what was really stored and not an earlier copy.
// Empty when the asset has no row.
std::optional<MediaAssetEntity> storedAsset(const QString &assetId)
{
    return LocalDatabase::instance()
        .collection<MediaAssetEntity>()
        .query()
        .where(MediaAssetQueries::assetIdEqualTo(assetId))
        .findFirst();
}

// No filter is applied: jobs marked for deletion come back too, so callers have to look at
// deletionState themselves.
QList<MediaUploadJobEntity> storedJobs()
{
    const std::vector<MediaUploadJobEntity> all
        = LocalDatabase::instance().collection<MediaUploadJobEntity>().query().findAll();
    return QList<MediaUploadJobEntity>(all.begin(), all.end());
}

/// Forgets every stored job, so the next row of a table starts from an empty ledger.
void clearJobs()
{
    // Asset rows are left alone. Tests that run several sessions therefore look an asset up by its
    // id, or expect each one found to be given up.
    LocalDatabase::instance().writeTxn(
        [](db::WriteTxn &txn) { LocalDatabase::instance().collection<MediaUploadJobEntity>().clear(txn); });
}

// Counts over all the calls the recorder has noted, not those since some point. A test with
// several sessions takes the count beforehand and compares.
int callsOf(const test::FakeRecorder &recorder, const char *method)
{
    int count = 0;
    for (const channels::MethodCall &call : recorder.calls())
        count += call.method == QLatin1String(method) ? 1 : 0;
    return count;
}

/// Whether the session's asset and job are gone: the asset asked to go (or deleted) and the job discarded.
void expectSessionRemoved(const QString &assetId)
{
    // A row that is already gone passes as well as one waiting for deletion. The jobs below are
    // not matched to the asset, so call this while no other session's job is meant to survive.
    const std::optional<MediaAssetEntity> asset = storedAsset(assetId);
    if (asset) {
        EXPECT_TRUE(asset->deleteRequested || asset->deletionState != u"present") << "the asset is asked to go";
        EXPECT_FALSE(asset->captureActive);
    }
    for (const MediaUploadJobEntity &job : storedJobs())
        EXPECT_NE(job.deletionState.value(), u"none") << "every job of the session is discarded";
}

TEST_F(RecordingControllerTest, OnlySnapshotsOfTheKeptSessionAndOwnerAtTheLastRevisionOrNewerAreTaken)
{
    RecordingController &flow = recording();
    // Makes 1000 the last revision taken and 40 the time shown; the first rows are judged against
    // these.
    push(1000, 40'000);
    ASSERT_EQ(flow.progress()->seconds(), 40);

    struct Row
    {
        const char *what;
        std::int64_t revision;
        std::int64_t durationMs;
        // An empty session or owner stands for the running session's own, so a row names just the
        // value that differs.
        std::optional<QString> sessionId;
        std::optional<QString> owner;
        int seconds;
    };
    // The rows build on each other, so their order counts. The two refused ones carry revision
    // 2000: had either been taken, 1000, 1001 and 1002 after them would be refused as old.
    // Milliseconds are cut to whole seconds, so 41'999 shows 41 and 5'999 shows 5, and a newer
    // revision may set the time back.
    const Row rows[] = {
        { "another session", 2000, 50'000, QStringLiteral("0000000000000000000000000000abcd"), std::nullopt, 40 },
        { "another owner", 2000, 50'000, std::nullopt, QStringLiteral("u2"), 40 },
        { "an older revision", 999, 50'000, std::nullopt, std::nullopt, 40 },
        { "the same revision again", 1000, 41'999, std::nullopt, std::nullopt, 41 },
        { "a newer revision", 1001, 5'999, std::nullopt, std::nullopt, 5 },
        { "an hour", 1002, 3'600'000, std::nullopt, std::nullopt, 3600 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        push(row.revision, row.durationMs, QStringLiteral("recording"), row.sessionId, row.owner);
        EXPECT_EQ(flow.progress()->seconds(), row.seconds);
        EXPECT_EQ(flow.progress()->state(), State::Recording);
    }
    // The last row left 3600 seconds, which brings in the hour part. Below an hour there are
    // minutes and seconds alone, each with two digits.
    EXPECT_EQ(flow.progress()->elapsedText(), u"1:00:00");
    push(1003, 5'999);
    EXPECT_EQ(flow.progress()->elapsedText(), u"00:05");
}

TEST_F(RecordingControllerTest, CompletingUnderThirtySecondsDiscardsWithoutAskingAndFromThirtyAsksForATitle)
{
    struct Row
    {
        int seconds;
        bool discarded;
    };
    // The two sides of the limit: 29 seconds is thrown away, 30 is already long enough to keep.
    for (const Row row : { Row { 29, true }, Row { 30, false } }) {
        SCOPED_TRACE(row.seconds);
        RecordingController &flow = recording();
        // Copied out now because the clean-up needs the id after the controller, and its progress
        // with it, is gone.
        const QString assetId = *flow.progress()->session().assetId;
        record(row.seconds);
        // Emptied after the recording has run, so the comparisons below see just what completing
        // asked and said.
        asked.clear();
        told.clear();

        flow.completeAndSave();
        settle();

        if (row.discarded) {
            EXPECT_EQ(asked, QStringList());
            EXPECT_EQ(told, QStringList({ texts::tooShort }));
            EXPECT_EQ(flow.progress()->state(), State::Idle);
            EXPECT_EQ(flow.progress()->seconds(), 0);
            EXPECT_FALSE(recorder.isActive());
            expectSessionRemoved(assetId);
        } else {
            // "계속 녹음" in the title question: the recording runs on with nothing changed.
            EXPECT_EQ(asked, QStringList({ QStringLiteral("title") }));
            EXPECT_EQ(told, QStringList());
            EXPECT_EQ(flow.progress()->state(), State::Recording);
            EXPECT_TRUE(recorder.isActive());
            EXPECT_FALSE(flow.saving());
            ASSERT_EQ(storedJobs().size(), 1);
            EXPECT_EQ(storedJobs().first().localState.value(), u"recording");
        }
        // Destroying the controller does not stop the host. A recording still running is stopped
        // through the service, or the next row's screen would attach to it instead of starting
        // afresh.
        controller.reset();
        if (recorder.isActive())
            test::await(service.stop(assetId));
        clearJobs();
        settle();
    }
}

// The host reports the closed inputs of a session that prepares or has ended as unavailable; only a running session
// can lose an input, and the idle screen after a take thrown away has nothing to warn about.
TEST_F(RecordingControllerTest, TheInputWarningSpeaksOfARunningSessionOnly)
{
    const QString lost = QStringLiteral(
        "마이크 입력이 끊겼어요. 입력을 확인한 뒤 재개하거나, 현재 녹음을 마치고 입력을 다시 선택해주세요.");
    const auto status = [](const char *value) {
        channels::EncodableMap map;
        map[channels::EncodableValue("microphone")] = channels::EncodableValue(value);
        return map;
    };
    struct Row
    {
        const char *state;
        const char *input;
        bool warned;
    };
    RecordingController &flow = recording();
    const QString assetId = *flow.progress()->session().assetId;
    record(2);
    // Raised before each push, so the rows use 1001 to 1006 and none is refused as old. The second
    // session below goes on with 1007.
    std::int64_t revision = 1000;
    // The first four rows alternate a lost input with a good one, so a warning that stuck would
    // show in the following row. The last two report a lost input in states that must not warn.
    for (const Row row : { Row { "recording", "unavailable", true }, Row { "recording", "active", false },
             Row { "paused", "unavailable", true }, Row { "paused", "paused", false },
             Row { "preparing", "unavailable", false }, Row { "completed", "unavailable", false } }) {
        SCOPED_TRACE(std::string(row.state) + " " + row.input);
        push(++revision, 40'000, QString::fromLatin1(row.state), std::nullopt, std::nullopt, status(row.input));
        EXPECT_EQ(flow.progress()->inputWarning(), row.warned ? lost : QString());
    }
    controller.reset();
    if (recorder.isActive())
        test::await(service.stop(assetId));
    clearJobs();
    settle();

    // An input lost during a take thrown away for being short is no trouble of the idle screen after it.
    RecordingController &again = recording();
    record(5);
    // The warning has to be standing when the take is thrown away; otherwise its absence
    // afterwards would prove nothing. Five seconds is below the limit of thirty, so completing
    // discards without a question.
    push(++revision, 5'000, QStringLiteral("recording"), std::nullopt, std::nullopt, status("unavailable"));
    ASSERT_EQ(again.progress()->inputWarning(), lost);
    again.completeAndSave();
    settle();
    ASSERT_EQ(again.progress()->state(), State::Idle);
    EXPECT_EQ(told.last(), texts::tooShort);
    EXPECT_EQ(again.progress()->inputWarning(), QString());
}

TEST_F(RecordingControllerTest, TheTenMinuteWarningIsToldOnceAndNotForASessionPastTheLimit)
{
    RecordingController &flow = recording();
    // The limit is 10'800'000 ms, three hours, and the warning is due ten minutes earlier at
    // 10'200'000. This snapshot is one millisecond short of that.
    push(1000, 10'199'999);
    EXPECT_EQ(told, QStringList());
    // Three snapshots in a row lie past the mark, yet one message is expected: the controller has
    // to remember that it warned.
    push(1001, 10'200'000);
    push(1002, 10'201'000);
    push(1003, 10'500'000);
    EXPECT_EQ(told, QStringList({ texts::tenMinutesLeft }));
    EXPECT_EQ(flow.progress()->seconds(), 10'500);

    // A screen that meets the session at the limit has nothing left to warn about.
    controller.reset();
    told.clear();
    // The new controller knows nothing of the warning told before. It stays silent because the
    // session stands exactly at the limit, with no minutes left to announce.
    RecordingController &again = open();
    ASSERT_EQ(again.progress()->state(), State::Recording) << "the screen re-attaches to the host's session";
    push(2000, 10'800'000);
    EXPECT_EQ(told, QStringList());
}

TEST_F(RecordingControllerTest, TheHostEndingAtTheLimitSavesByItselfOnlyWhenTheCaptureCompleted)
{
    struct Row
    {
        const char *state;
        std::int64_t durationMs;
        bool saved;
        // Compared for the rows that are not saved; a saved row must tell nothing.
        QStringList told;
    };
    // Saving by itself needs both the state "completed" and the full 10'800'000 ms. Each of the
    // other three rows misses one of the two.
    const Row rows[] = {
        { "completed", 10'800'000, true, {} },
        // Just short of the limit the screen also learns that ten minutes were left.
        { "completed", 10'799'000, false, { texts::tenMinutesLeft, texts::recorderEnded } },
        { "failed", 10'800'000, false, { texts::captureFailed } },
        // A salvaged capture at the limit is kept for the user to save, as any other end the host reports.
        { "recovered", 10'800'000, false, { texts::recorderEnded } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.state) + " " + std::to_string(row.durationMs));
        RecordingController &flow = recording();
        const QString assetId = *flow.progress()->session().assetId;
        record(3);
        told.clear();
        uploads.clear();
        went.clear();
        // The recorder's list of calls runs on through all the rows, so "no stop was sent" can
        // only be seen as an unchanged count.
        const int stopsBefore = callsOf(recorder, "stop");

        push(1000, row.durationMs, QString::fromLatin1(row.state));

        EXPECT_EQ(asked.contains(QStringLiteral("title")), false) << "no question is asked";
        if (row.saved) {
            ASSERT_EQ(uploads.size(), 1);
            // With no question asked, the title is made from the current time. The test's clock
            // stands still, so the same call gives the same text here, and the stored job must
            // carry it too.
            EXPECT_EQ(uploads.first().at(1), formatters::recordingTitle(time.clock.now()));
            EXPECT_EQ(went, QStringList({ QStringLiteral("/dashboard") }));
            EXPECT_EQ(told, QStringList());
            EXPECT_FALSE(recorder.isActive());
            ASSERT_EQ(storedJobs().size(), 1);
            EXPECT_EQ(storedJobs().first().localState.value(), u"available");
            EXPECT_EQ(storedJobs().first().title.value_or(QString()), uploads.first().at(1));
        } else {
            EXPECT_EQ(uploads, QList<QStringList>());
            EXPECT_EQ(told, row.told);
            EXPECT_EQ(flow.progress()->state(), State::Finished);
            EXPECT_EQ(callsOf(recorder, "stop"), stopsBefore) << "the user saves it";
        }
        controller.reset();
        if (recorder.isActive())
            test::await(service.stop(assetId));
        clearJobs();
        settle();
    }
}

TEST_F(RecordingControllerTest, AStartThatFailsBeforeTheHostAnsweredLeavesNoAssetOrJobBehind)
{
    struct Row
    {
        const char *what;
        // Run once the screen is open and right before start(), so the trouble meets the start and
        // not the opening.
        std::function<void()> given;
        QString told;
    };
    // The expected sentences come from the same function, given an equal error. The rows thus
    // check which error reaches the user and leave the wording to other tests.
    const Row rows[] = {
        { "the host refuses",
            [this] {
                recorder.failNext(
                    QStringLiteral("start"), QStringLiteral("AUDIO_SOURCE_UNAVAILABLE"), QStringLiteral("no source"));
            },
            desktopRecordingError(std::make_exception_ptr(
                RecorderCallError(QStringLiteral("AUDIO_SOURCE_UNAVAILABLE"), QStringLiteral("no source")))) },
        { "the host answers nothing",
            [this] { recorder.answerNext(QStringLiteral("start"), channels::EncodableValue()); },
            desktopRecordingError(std::make_exception_ptr(std::runtime_error("empty"))) },
        { "nobody is signed in", [this] { user.reset(); }, texts::preparationFailed },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Signed in anew before each open(), since a row may sign the user out.
        user = QStringLiteral("u1");
        told.clear();
        RecordingController &flow = open();
        row.given();

        flow.start();
        // start() returns before its work is done. The end of busy marks the answer; settle() then
        // lets the removal of the asset and job finish.
        ASSERT_TRUE(test::spinUntil([&] { return !flow.busy(); }));
        settle();

        EXPECT_EQ(told, QStringList({ row.told }));
        EXPECT_EQ(flow.progress()->state(), State::Idle);
        EXPECT_FALSE(flow.progress()->session().assetId);
        EXPECT_FALSE(recorder.isActive());
        // Nothing clears the database between rows, so assets of earlier rows may still be found.
        // The check holds for all of them, as each of these starts has to give its asset up.
        for (const MediaAssetEntity &asset :
            LocalDatabase::instance().collection<MediaAssetEntity>().query().findAll()) {
            EXPECT_TRUE(asset.deleteRequested || asset.deletionState != u"present");
            EXPECT_FALSE(asset.captureActive);
        }
        for (const MediaUploadJobEntity &job : storedJobs())
            EXPECT_NE(job.deletionState.value(), u"none");
        controller.reset();
    }
}

// The host publishes the session it could not start before it answers: the screen must not take that as its end.
TEST_F(RecordingControllerTest, AStartTheHostRefusesAfterPublishingItsFailureLeavesTheScreenIdle)
{
    QStringList lines;
    // Keeps the lines with the recording tag and drops the rest, so logging by other parts does
    // not disturb the exact comparison at the end.
    log::setSink([&](const QString &line) {
        if (line.startsWith(u"[녹음] "))
            lines << line;
    });
    RecordingController &flow = open();
    // Unlike failNext(), this makes the fake publish "preparing" and then "failed" before it
    // refuses the call.
    recorder.refuseNextStart(AudioErrorCode::SourceUnavailable, QStringLiteral("모니터만 있어요"));

    flow.start();
    ASSERT_TRUE(test::spinUntil([&] { return !flow.busy(); }));
    settle();
    // The sink writes into a local list by reference, so it is taken out before that list goes out
    // of scope.
    log::setSink({});

    // Makes sure the fake did publish both states; without them the test would pass without
    // meeting the case it is about.
    ASSERT_GE(recorder.pushed().size(), 2);
    EXPECT_EQ(channels::EncodableValue(recorder.pushed().first()).stringAt(u"state"), u"preparing");
    EXPECT_EQ(channels::EncodableValue(recorder.pushed().last()).stringAt(u"state"), u"failed");
    // Taken from the first snapshot because the controller has already let go of the session and
    // has no id left to give.
    const QString assetId = channels::EncodableValue(recorder.pushed().first()).stringAt(u"assetId");
    EXPECT_EQ(told,
        QStringList({ desktopRecordingError(std::make_exception_ptr(
            RecorderCallError(QStringLiteral("AUDIO_SOURCE_UNAVAILABLE"), QStringLiteral("모니터만 있어요")))) }));
    EXPECT_EQ(flow.progress()->state(), State::Idle);
    EXPECT_EQ(flow.progress()->statusText(), QStringLiteral("녹음을 시작하려면 버튼을 누르세요"));
    EXPECT_EQ(flow.progress()->elapsedText(), QStringLiteral("00:00"));
    EXPECT_FALSE(flow.busy()) << "the start button is enabled again";
    EXPECT_FALSE(flow.progress()->recorderEnded());
    EXPECT_FALSE(flow.progress()->session().assetId);
    EXPECT_FALSE(flow.progress()->session().mediaJobId);
    expectSessionRemoved(assetId);
    EXPECT_FALSE(QFileInfo::exists(dataRoot() + QStringLiteral("/audio_assets/") + assetId))
        << "not even the asset's folder stays";
    // Exactly one line: the refusal must not also be logged as a start or as an end.
    EXPECT_EQ(
        lines, QStringList({ QStringLiteral("[녹음] 시작 거부: %1 (마이크): AUDIO_SOURCE_UNAVAILABLE").arg(assetId) }));
}

TEST_F(RecordingControllerTest, AFailureAfterTheHostStartedKeepsTheRecordingAndDiscardsNothing)
{
    RecordingController &flow = open();
    // Swapped in after open(), so the failing timers are met by start() and not by the opening of
    // the screen. The host still starts, and what fails is a later step on this side.
    async::setTimers(&refusingTimers);
    refusingTimers.failing = true;

    flow.start();
    ASSERT_TRUE(test::spinUntil([&] { return !flow.busy(); }));
    // Turned off as soon as the start is through, so the failure is confined to it.
    refusingTimers.failing = false;
    settle();

    EXPECT_EQ(told, QStringList({ texts::preparationFailed }));
    EXPECT_TRUE(recorder.isActive()) << "the recording continues";
    ASSERT_TRUE(flow.progress()->session().assetId);
    const std::optional<MediaAssetEntity> asset = storedAsset(*flow.progress()->session().assetId);
    ASSERT_TRUE(asset);
    // The opposite of a start the host refused: once the host records, asset and job have to stay,
    // or sound being captured would have nowhere to belong.
    EXPECT_FALSE(asset->deleteRequested);
    EXPECT_TRUE(asset->captureActive);
    ASSERT_EQ(storedJobs().size(), 1);
    EXPECT_EQ(storedJobs().first().deletionState.value(), u"none");
    EXPECT_EQ(storedJobs().first().localState.value(), u"recording");
}

TEST_F(RecordingControllerTest, ConsentDeclinedLeavesForTheDashboardWithoutAssetOrJobAndAcceptedStarts)
{
    // Declining comes first on purpose. The counts of zero assets, jobs and start calls hold only
    // while no recording has been started in this test.
    for (const bool accepts : { false, true }) {
        SCOPED_TRACE(accepts);
        consent.consented = false;
        consent.stored.clear();
        consentAnswer = accepts;
        went.clear();
        RecordingController &flow = open();

        flow.start();
        ASSERT_TRUE(test::spinUntil([&] { return !flow.busy(); }));
        settle();

        // This list is not emptied between the rounds, so the second round finds its own question
        // and the one before it: 2.
        EXPECT_EQ(asked.count(QStringLiteral("consent")), accepts ? 2 : 1);
        if (!accepts) {
            EXPECT_EQ(consent.stored, QStringList({ QStringLiteral("decline") }));
            EXPECT_EQ(went, QStringList({ QStringLiteral("/dashboard") }));
            EXPECT_TRUE(flow.mayPopDirectly());
            EXPECT_EQ(LocalDatabase::instance().collection<MediaAssetEntity>().count(), 0);
            EXPECT_EQ(storedJobs().size(), 0);
            EXPECT_EQ(callsOf(recorder, "start"), 0);
        } else {
            EXPECT_EQ(consent.stored, QStringList({ QStringLiteral("set") }));
            EXPECT_EQ(went, QStringList());
            EXPECT_EQ(flow.progress()->state(), State::Recording);
            EXPECT_EQ(storedJobs().size(), 1);
        }
        controller.reset();
    }
}

TEST_F(RecordingControllerTest, SaveFailuresKeepOrResetTheSessionAsEachOneRequires)
{
    struct Row
    {
        const char *what;
        // Receives the file path and the job id as arguments because both exist only once the
        // row's recording has begun.
        std::function<void(const QString &filePath, const QString &mediaJobId)> given;
        QString told;
        State state;
        /// The job's local state afterwards; "discarded" when it is being deleted.
        QString job;
        bool hostStopped;
    };
    // What remains depends on whether the host confirmed its stop. Without that the session stays
    // in Recording and can be completed again. After it the screen returns to Idle, while the job
    // keeps the local state "recording" and is not discarded.
    const Row rows[] = {
        { "the host's stop fails",
            [this](const QString &, const QString &) {
                recorder.failNext(QStringLiteral("stop"), QStringLiteral("AUDIO_IO_ERROR"), QStringLiteral("disk"));
            },
            texts::stopUnconfirmed, State::Recording, QStringLiteral("recording"), false },
        { "the host's stop reports a failed capture",
            [this](const QString &, const QString &) {
                recorder.answerNext(
                    QStringLiteral("stop"), test::RecordingFlowTest::stopReply(QStringLiteral("failed")));
            },
            texts::stopUnconfirmed, State::Recording, QStringLiteral("recording"), false },
        { "the commit is refused",
            [this](const QString &, const QString &mediaJobId) {
                // The hook runs while the title question is open, after completing has begun and
                // before the commit. It moves the stored job to an upload state the commit
                // refuses.
                whileTitleAsked = [this, mediaJobId] {
                    MediaUploadJobEntity job = row(mediaJobId);
                    job.uploadState = QStringLiteral("preparing");
                    stored(job);
                };
            },
            texts::saveFailed, State::Idle, QStringLiteral("recording"), true },
        { "the capture file is gone", [](const QString &filePath, const QString &) { QFile::remove(filePath); },
            texts::fileMissing, State::Idle, QStringLiteral("recording"), true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        RecordingController &flow = recording();
        const QString assetId = *flow.progress()->session().assetId;
        // One second more than the thirty needed, so completing asks for a title instead of
        // throwing the take away.
        record(31);
        const MediaUploadJobEntity job = storedJobs().first();
        row.given(job.localPath.value(), job.mediaJobId.value());
        titleAnswer = LectureSaveResult { QStringLiteral("강의"), std::nullopt };
        told.clear();

        flow.completeAndSave();
        settle();

        EXPECT_EQ(told, QStringList({ row.told }));
        EXPECT_EQ(flow.progress()->state(), row.state);
        EXPECT_FALSE(flow.saving());
        EXPECT_EQ(uploads, QList<QStringList>());
        // The qualified name is needed: the loop variable `row` hides the fixture's function of
        // the same name.
        EXPECT_EQ(RecordingFlowTest::row(job.mediaJobId.value()).localState.value(), row.job);
        EXPECT_EQ(RecordingFlowTest::row(job.mediaJobId.value()).deletionState.value(), u"none")
            << "nothing is discarded";
        EXPECT_EQ(!recorder.isActive(), row.hostStopped);

        controller.reset();
        // The hook has captured this row's job id and would otherwise run again in the next row's
        // title question.
        whileTitleAsked = {};
        if (recorder.isActive())
            test::await(service.stop(assetId));
        clearJobs();
        settle();
    }
}

TEST_F(RecordingControllerTest, ASavedRecordingIsCommittedHandedToTheUploadsAndTheScreenLeaves)
{
    RecordingController &flow = recording();
    record(31);
    titleAnswer = LectureSaveResult { QStringLiteral("자료구조 3주차"), QStringLiteral("folder-1") };

    flow.completeAndSave();
    settle();

    ASSERT_EQ(uploads.size(), 1);
    const MediaUploadJobEntity job = storedJobs().first();
    // An upload entry holds the file path, the title and the job id, in that order. The chosen
    // folder is not among them; it has to be found in the stored job as its pending folder.
    EXPECT_EQ(uploads.first(),
        QStringList({ job.localPath.value(), QStringLiteral("자료구조 3주차"), job.mediaJobId.value() }));
    EXPECT_EQ(job.localState.value(), u"available");
    EXPECT_EQ(job.pendingFolderId.value_or(QString()), u"folder-1");
    EXPECT_EQ(job.durationSeconds, 31);
    EXPECT_EQ(went, QStringList({ QStringLiteral("/dashboard") }));
    EXPECT_TRUE(flow.mayPopDirectly());
    EXPECT_TRUE(flow.saving()) << "a save that went through stays saving until the screen goes";
    EXPECT_EQ(told, QStringList());
}

// With the log on, each step of a recording leaves one line, so a report from the field says what happened.
TEST_F(RecordingControllerTest, EachStepOfARecordingLeavesOneLogLine)
{
    QStringList lines;
    log::setSink([&](const QString &line) {
        if (line.startsWith(u"[녹음] "))
            lines << line;
    });
    // Acts on whichever controller is current, since recording() gives a new one for each session.
    // Settling after every act puts its line in the log before the next act starts.
    const auto step = [&](const std::function<void(RecordingController &)> &act) {
        act(*controller);
        settle();
    };
    RecordingController &kept = recording();
    const QString first = *kept.progress()->session().assetId;
    step([](RecordingController &flow) { flow.pause(); });
    step([](RecordingController &flow) { flow.resume(); });
    // The three lengths choose the three endings: 31 seconds is saved, 12 is too short and
    // dropped, and 40 would be long enough but the user discards it. Each number returns in its
    // log line.
    record(31);
    titleAnswer = LectureSaveResult { QStringLiteral("자료구조 3주차"), std::nullopt };
    step([](RecordingController &flow) { flow.completeAndSave(); });
    controller.reset();

    RecordingController &tooShort = recording();
    const QString second = *tooShort.progress()->session().assetId;
    record(12);
    step([](RecordingController &flow) { flow.completeAndSave(); });
    controller.reset();

    RecordingController &dropped = recording();
    const QString third = *dropped.progress()->session().assetId;
    record(40);
    exitAnswer = RecordingExitAction::discard;
    step([](RecordingController &flow) { flow.requestBack(); });
    log::setSink({});

    // Eight lines in order: four for the kept session (start, pause, resume, end) and two each for
    // the short and the discarded one. The whole list is compared, so an extra line fails as much
    // as a missing one.
    EXPECT_EQ(lines,
        QStringList({ QStringLiteral("[녹음] 시작: %1 (마이크)").arg(first),
            QStringLiteral("[녹음] 일시정지: ") + first, QStringLiteral("[녹음] 재개: ") + first,
            QStringLiteral("[녹음] 종료: 31초 (completed)"), QStringLiteral("[녹음] 시작: %1 (마이크)").arg(second),
            QStringLiteral("[녹음] 12초라 폐기 (30초 미만)"), QStringLiteral("[녹음] 시작: %1 (마이크)").arg(third),
            QStringLiteral("[녹음] 폐기: 40초") }))
        << lines.join(u'\n').toStdString();
}

TEST_F(RecordingControllerTest, LevelsBecomeBarsOnASquaredDecibelScale)
{
    struct Row
    {
        int peak;
        qreal bar;
    };
    // The scale spans the 50 dB below 32767. A peak of 1036 lies 30 dB below it, which is 20 / 50
    // = 0.4 of the way up, and 0.4 squared is 0.16. A peak of 103 falls just under the floor and
    // gives 0; negative peaks give 0 too, and 32768 is held at 1.
    for (const Row row :
        { Row { -5, 0 }, Row { 0, 0 }, Row { 103, 0 }, Row { 1036, 0.16 }, Row { 32767, 1 }, Row { 32768, 1 } }) {
        SCOPED_TRACE(row.peak);
        EXPECT_NEAR(RecordingLevelMeter::normalizeAmplitude(row.peak), row.bar, 0.005);
    }

    // While recording the host's level is asked for every 100 ms and enters the bars from the right.
    RecordingController &flow = recording();
    recorder.setLevel(32767);
    // Two intervals fill a few places at the right end at most, so the leftmost of the 20 bars
    // still has its resting height of 0.18.
    time.advance(100ms);
    settle();
    time.advance(100ms);
    settle();
    ASSERT_EQ(flow.meter()->bars().size(), 20);
    EXPECT_EQ(flow.meter()->bars().last(), 1.0);
    EXPECT_EQ(flow.meter()->bars().first(), 0.18);
}

TEST_F(RecordingControllerTest, TheScreenReattachesToTheHostsSessionOfTheSignedInUserOnly)
{
    RecordingController &first = recording();
    const QString assetId = *first.progress()->session().assetId;
    record(5);
    // Two holds are kept side by side, one for the host's recording and one for the screen.
    // Closing the screen must release its own and leave the other, as the host records on.
    ASSERT_EQ(hold.keys, QSet<QString>({ QStringLiteral("native"), QStringLiteral("screen") }));
    controller.reset();
    settle();
    EXPECT_TRUE(recorder.isActive()) << "leaving the screen never stops the host";
    EXPECT_EQ(hold.keys, QSet<QString>({ QStringLiteral("native") })) << "the screen lets go of its hold";

    // The host's session belongs to u1. A screen opened for someone else must stay idle and not
    // even learn the asset's id.
    user = QStringLiteral("u2");
    RecordingController &stranger = open();
    EXPECT_EQ(stranger.progress()->state(), State::Idle);
    EXPECT_FALSE(stranger.progress()->session().assetId);
    controller.reset();

    user = QStringLiteral("u1");
    // Everything the new screen shows is recovered: the asset and the five seconds from the
    // running session, and the job id matching the one in the local ledger.
    RecordingController &again = open();
    EXPECT_EQ(again.progress()->state(), State::Recording);
    EXPECT_EQ(again.progress()->session().assetId, assetId);
    EXPECT_EQ(again.progress()->seconds(), 5);
    EXPECT_EQ(again.progress()->session().mediaJobId, storedJobs().first().mediaJobId.value());
}

TEST_F(RecordingControllerTest, LeavingWhileTheHostStartsStopsItAndRemovesTheSession)
{
    RecordingController &flow = open();
    flow.start();
    // start() has run just up to its first wait. The session already has its asset id, but the
    // host has not been called.
    ASSERT_EQ(callsOf(recorder, "start"), 0) << "the start is still on its way";
    const QString assetId = *flow.progress()->session().assetId;
    controller.reset();
    // The start goes on although its controller is gone. The stop call shows that it noticed this
    // and ended the recording it had just begun.
    ASSERT_TRUE(test::spinUntil([&] { return callsOf(recorder, "stop") == 1; }));
    settle();

    EXPECT_FALSE(recorder.isActive());
    expectSessionRemoved(assetId);
}

TEST_F(RecordingControllerTest, BackAsksBeforeDiscardingARunningRecordingAndLeavesAnEndedOneUnsaved)
{
    RecordingController &flow = recording();
    const QString assetId = *flow.progress()->session().assetId;
    record(2);
    EXPECT_FALSE(flow.mayPopDirectly());

    // The first answer keeps the recording and the second discards it. Since `went` is not emptied
    // in between, the single "pop" below also shows that cancelling led nowhere.
    exitAnswer = RecordingExitAction::cancel;
    flow.requestBack();
    settle();
    EXPECT_EQ(flow.progress()->state(), State::Recording);
    EXPECT_TRUE(recorder.isActive());
    EXPECT_EQ(went, QStringList());

    exitAnswer = RecordingExitAction::discard;
    flow.requestBack();
    settle();
    EXPECT_EQ(asked.count(QStringLiteral("exit")), 2);
    EXPECT_EQ(flow.progress()->state(), State::Idle);
    EXPECT_FALSE(recorder.isActive());
    EXPECT_EQ(went, QStringList({ QStringLiteral("pop") }));
    expectSessionRemoved(assetId);
    controller.reset();

    // An ended session goes back to the dashboard as it is, its job still waiting to be saved.
    RecordingController &ended = recording();
    record(2);
    // Two seconds is far from the limit, so the controller does not save by itself and the ended
    // session waits for the user.
    push(1000, 2'000, QStringLiteral("completed"));
    went.clear();
    ended.requestBack();
    settle();
    EXPECT_EQ(went, QStringList({ QStringLiteral("/dashboard") }));
    // The last job is taken because the discarded session's job may still lie before it, waiting
    // for its deletion.
    EXPECT_EQ(storedJobs().last().localState.value(), u"recording");
}

TEST_F(RecordingControllerTest, PauseResumeAndInputFailuresAreToldAndChangeNothing)
{
    RecordingController &flow = recording();
    // The scripted failure is used up by one call, so the second pause() goes through without
    // further set-up.
    recorder.failNext(QStringLiteral("pause"), QStringLiteral("AUDIO_IO_ERROR"), QStringLiteral("x"));
    flow.pause();
    settle();
    EXPECT_EQ(told, QStringList({ texts::pauseFailed }));
    EXPECT_EQ(flow.progress()->state(), State::Recording);

    flow.pause();
    settle();
    ASSERT_EQ(flow.progress()->state(), State::Paused);
    told.clear();
    recorder.failNext(QStringLiteral("resume"), QStringLiteral("AUDIO_PERMISSION_DENIED"), QStringLiteral("denied"));
    flow.resume();
    settle();
    // A failed pause has one fixed sentence, while a failed resume explains its error code, here a
    // denied permission. Either way the state stays as it was before the call.
    EXPECT_EQ(told,
        QStringList({ desktopRecordingError(std::make_exception_ptr(
            RecorderCallError(QStringLiteral("AUDIO_PERMISSION_DENIED"), QStringLiteral("denied")))) }));
    EXPECT_EQ(flow.progress()->state(), State::Paused);
    flow.resume();
    settle();
    EXPECT_EQ(flow.progress()->state(), State::Recording);
}

TEST_F(RecordingControllerTest, AChosenInputIsKeptOnlyWhileIdleAndShownOnTheInputButton)
{
    RecordingController &flow = open();
    EXPECT_EQ(flow.inputText(), u"녹음 입력: 마이크");
    DesktopRecordingInput system;
    system.kind = QStringLiteral("system");
    system.includeMicrophone = true;
    system.label = QStringLiteral("컴퓨터 전체 소리");
    // The fixture answers the input question with this value; leaving it empty, as further down,
    // stands for a cancelled choice.
    chosenInput = system;

    flow.selectInput();
    settle();
    EXPECT_EQ(flow.inputText(), u"녹음 입력: 컴퓨터 전체 소리 + 내 마이크");

    chosenInput.reset();
    flow.selectInput();
    settle();
    EXPECT_EQ(flow.input(), system) << "a cancelled choice leaves the input";
    EXPECT_EQ(asked.count(QStringLiteral("input")), 2);

    flow.start();
    // Waits for both conditions: seeing the state Recording does not by itself say that start()
    // has finished.
    ASSERT_TRUE(test::spinUntil([&] { return flow.progress()->state() == State::Recording && !flow.busy(); }));
    // The third request comes while a recording runs, so no question may be asked and the count
    // stays at 2.
    flow.selectInput();
    settle();
    EXPECT_EQ(asked.count(QStringLiteral("input")), 2) << "the input is chosen before the start only";
    // Finds the first start call the host received. If there is none, an empty call is returned
    // and the check below fails on the kind instead of reading past the list.
    const channels::MethodCall start = [&] {
        for (const channels::MethodCall &call : recorder.calls())
            if (call.method == u"start")
                return call;
        return channels::MethodCall {};
    }();
    EXPECT_EQ(start.arguments[u"input"].stringAt(u"kind"), u"system");
}

} // namespace
} // namespace tavoni
