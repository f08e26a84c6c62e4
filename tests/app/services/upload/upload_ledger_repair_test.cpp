/*
 * Runs the repair pass over stored upload jobs and checks the order of its steps, which locked
 * jobs go back to the queue, how unfinished recordings are judged and what is swept from disk. A
 * pass without an owner is a cold start; one with owner u1 is a warm pass, which must respect
 * leases that are still alive. Tests about order replace the steps with ones that note their
 * calls, while the others use the real stores and folders. The recorder and the duration probe are
 * scripted: a test sets their answers before the pass and reads their questions afterwards. Rows
 * of earlier cases stay in the database, so each case looks only at its own job.
 */
#include "app/core/formatters.h"
#include "app/data/local_database.h"
#include "app/services/recording/native_recording_errors.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/interrupted_imports.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/recording_jobs.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_ledger_repair.h"
#include "app/services/upload/upload_ledger_retirement.h"
#include "platform/async/future.h"
#include "platform/async/spawn.h"
#include "platform/ids/random_source.h"
#include "platform/log/log.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace tavoni {
namespace {

using test::writeBytes;

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;
using Steps = MediaUploadLedgerRepair::Steps;

// The error text expected on a job whose recording is unusable when the recorder gave no text of
// its own.
const QString kDamaged = QStringLiteral("녹음이 비정상 종료되어 파일이 손상됐어요. 이 녹음은 업로드할 수 없어요.");

/// One MP4 box: its size, its type and its body.
QByteArray box(const char *type, const QByteArray &body = {})
{
    QByteArray bytes(4, '\0');
    // The size is big-endian and counts the 8 header bytes too: a body of 64 bytes gives 72.
    qToBigEndian<quint32>(quint32(8 + body.size()), bytes.data());
    // Exactly four characters are read from `type`, so it must have at least that many.
    return bytes + QByteArray(type, 4) + body;
}

/// What a repaired job must hold; none of the optional parts means "as stored before".
struct Expected
{
    const char *localState;
    const char *uploadState;
    // Also decides which title is expected, see expectRepaired.
    const char *reason;
    // Compared as it is: an empty value demands that the row holds no error, even where it held
    // one before the pass.
    std::optional<QString> lastError;
    std::int64_t durationSeconds;
    std::int64_t fileSizeBytes;
};

// The start-up repair over the real local database, asset store and folders in a fresh data root, with the host's
// recorder and the duration probe scripted.
class UploadLedgerRepairTest : public test::UploadLedgerTest
{
protected:
    void SetUp() override
    {
        UploadLedgerTest::SetUp();
        // Both sinks write to one list, so a test can check that a pass logged nothing at all, by
        // either way.
        log::setSink([this](const QString &line) { logLines << line; });
        async::setErrorSink([this](const QString &tag, const QString &message) { logLines << tag + message; });
    }

    void TearDown() override
    {
        // The sinks hold `this`, so they are taken away before the fixture goes; a later line
        // would otherwise be written to a destroyed list.
        async::setErrorSink({});
        log::setSink({});
        UploadLedgerTest::TearDown();
    }

    /// The repair with the real neighbours, or with `steps` in their place.
    MediaUploadLedgerRepair &repair(std::optional<Steps> steps = std::nullopt)
    {
        if (!steps)
            steps = MediaUploadLedgerRepair::stepsOf({ assets, deletions, retirement, imports, nullptr });
        // Replaces the repair of the call before, so a returned reference holds only until the
        // next call of repair(), cold() or warm(). A test that needs several passes of one object
        // keeps the reference and calls reconcileStartup itself.
        m_repair = std::make_unique<MediaUploadLedgerRepair>(
            MediaUploadLedgerRepair::Parts { clock, assets, recordings,
                [this](NativeRecordingSnapshotQuery query) -> QCoro::Task<std::optional<NativeRecordingSnapshot>> {
                    // Noted before the answer is asked for, so a question is on record even when
                    // the scripted answer throws.
                    asked.append(query);
                    calls << QStringLiteral("recorder");
                    // An exception from the scripted answer is kept by the task and surfaces where
                    // the pass awaits it, like an error of a real recorder call. With no script
                    // set, the recorder knows no session.
                    co_return recorderAnswer ? recorderAnswer(query) : std::nullopt;
                },
                [this](QString path) -> QCoro::Task<std::optional<double>> {
                    measured << path;
                    co_return measuredSeconds;
                } },
            std::move(*steps));
        return *m_repair;
    }

    // Waits for the whole pass, so its rows and files can be checked on the next line.
    void cold(std::optional<Steps> steps = std::nullopt) { test::await(repair(std::move(steps)).reconcileStartup()); }
    void warm(std::optional<Steps> steps = std::nullopt)
    {
        test::await(repair(std::move(steps)).reconcileStartup(owner));
    }

    /// Steps that write down their calls; the one named `failing` throws instead.
    Steps recordingSteps(const QString &failing = {})
    {
        // Captures by value, because the steps outlive this function. The name is noted before the
        // throw, so a failed step is the last entry in `calls`.
        const auto call = [this, failing](const QString &name) {
            calls << name;
            if (name == failing)
                throw std::runtime_error((name + QStringLiteral(" failed")).toStdString());
        };
        // Gives "adopt(u1)" for an owned pass and "adopt()" for one without an owner, so the lists
        // also show which owner a step was given.
        const auto withOwner = [](const char *name, const std::optional<QString> &owner) {
            return QString::fromLatin1(name) + u'(' + owner.value_or(QString()) + u')';
        };
        const auto awaited = [call, withOwner](const char *name) {
            // A throw in here stays in the task until the pass awaits it, while a plain step
            // throws straight into the pass. The test of failing steps covers both ways.
            return [call, withOwner, name](std::optional<QString> owner) -> QCoro::Task<void> {
                call(withOwner(name, owner));
                co_return;
            };
        };
        const auto plain = [call](const char *name) { return [call, name] { call(QString::fromLatin1(name)); }; };
        return {
            .settleInterruptedReplacements = awaited("replacements"),
            .adoptLegacyRecordingAssets = awaited("adopt"),
            .collectRequested = [call, withOwner](const QString &owner) { call(withOwner("collect", owner)); },
            .recheckMisjudgedRecordingsOnce = awaited("recheck"),
            .finishPendingLocalDeletions = plain("finishDeletions"),
            .retryPendingDeletions = plain("retryAssetDeletions"),
            .removeEmptyAssetFolders = plain("assetFolders"),
            .retireSightedOrTombstonedJobs = plain("retire"),
            .promoteSidecars = awaited("promote"),
            .repairOrphanedSharedPlaceholders = plain("placeholders"),
            .resumeInterruptedImports = awaited("resume"),
            .removePartFiles = plain("partFiles"),
            .removeLeftoverExtractions =
                [call](bool coldStart) {
                    call(coldStart ? QStringLiteral("extractions(cold)") : QStringLiteral("extractions(warm)"));
                },
        };
    }

    /// A recording of `owner` the recorder was capturing into its asset when the app ended.
    E givenInterruptedRecording(const QString &recordingOwner = QStringLiteral("u1"), int captureBytes = 400)
    {
        // The asset comes first because the capture file and the job both refer to its id. No
        // finishing call follows, so the asset and the job look as they do when the app ends in
        // the middle of a recording.
        const MediaAssetEntity asset = assets.createRecordingAsset(recordingOwner);
        const QString capture = assets.captureFileForAsset(asset.assetId, recordingOwner);
        // The snapshots in the tests are chosen against this size: 400 valid bytes fit the
        // capture, while 999 are more than it holds.
        writeBytes(capture, QByteArray(captureBytes, 'a'));
        return recordings.createRecordingJob(asset.assetId, capture, recordingOwner);
    }

    /// The snapshot the recorder gives of the job's session once it ended in `state`.
    static NativeRecordingSnapshot endedSession(const E &job, const QString &state)
    {
        NativeRecordingSnapshot snapshot;
        // Session and asset share one id. The job must have an asset id and an owner, since both
        // are dereferenced without a check.
        snapshot.sessionId = *job.assetId;
        snapshot.assetId = *job.assetId;
        snapshot.ownerUserId = *job.ownerUserId;
        snapshot.filePath = job.localPath.value();
        snapshot.state = state;
        return snapshot;
    }

    // `job` is the row as it was before the pass; its title and start time are needed to work out
    // the expected title.
    void expectRepaired(const E &job, const Expected &expected)
    {
        const E now = row(job.mediaJobId.value());
        EXPECT_EQ(now.localState.value(), QString::fromLatin1(expected.localState));
        EXPECT_EQ(now.uploadState.value(), QString::fromLatin1(expected.uploadState));
        EXPECT_EQ(now.actionRequiredReason.value(), QString::fromLatin1(expected.reason));
        EXPECT_EQ(now.lastError, expected.lastError);
        EXPECT_EQ(now.durationSeconds, expected.durationSeconds);
        EXPECT_EQ(now.fileSizeBytes, expected.fileSizeBytes);
        // A salvaged recording is told apart from the others by when it began.
        const bool salvaged = std::string_view(expected.reason) == "recoveredRecording";
        // Every recovered recording gets a new title, a normally completed one as well as one
        // salvaged after a crash. It is made from the start time, or from the creation time when
        // no start is stored; for other reasons the title must not change.
        EXPECT_EQ(now.title,
            salvaged ? std::optional(formatters::recordingTitle(job.startedAt.value_or(job.createdAt.value())))
                     : job.title);
    }

    const QString owner = QStringLiteral("u1");
    // Members are built in the order they are declared, and each one below takes references to
    // earlier ones, so this order must be kept.
    ids::SystemRandomSource random;
    AudioAssetStore assets { clock, random, dataRoot() };
    UploadFolders folders { assets };
    RecordingJobs recordings { clock, random, assets };
    MediaUploadJobDeletions deletions { clock, assets, folders };
    UploadLedgerRetirement retirement { folders, assets, clock };
    UploadAccountScope scope;
    UploadDiagnosticService diagnostics { preferences, scope, clock, [] {} };
    MediaImport import { clock, random, scope, folders, diagnostics };
    InterruptedImports imports { scope, import, diagnostics };

    /// The recorder's answer to a question; none when unset.
    std::function<std::optional<NativeRecordingSnapshot>(const NativeRecordingSnapshotQuery &)> recorderAnswer;
    // Collects the questions to the recorder across passes; tests with several cases clear it when
    // they need only those of the current one.
    QList<NativeRecordingSnapshotQuery> asked;
    // The duration probe's answer for every path; unset, the probe finds no length.
    std::optional<double> measuredSeconds;
    QStringList measured;
    QStringList calls;
    QStringList logLines;

private:
    // Declared last and so destroyed first, before the stores and folders its steps were made
    // from.
    std::unique_ptr<MediaUploadLedgerRepair> m_repair;
};

TEST_F(UploadLedgerRepairTest, theStepsRunInTheirOrderAndOnlyAnOwnedPassCollectsRechecksAndResumes)
{
    // A recording job lets the repair of unfinished jobs show where it runs: it asks the recorder.
    givenInterruptedRecording();
    // The cold list lacks collect, recheck and resume, which need an owner. In both lists the
    // recorder is asked after the ledger steps and before part files and extractions are swept.
    const struct
    {
        const char *pass;
        bool coldStart;
        QStringList order;
    } cases[] = {
        { "cold", true,
            { "replacements()", "adopt()", "finishDeletions", "retryAssetDeletions", "assetFolders", "retire",
                "promote()", "placeholders", "recorder", "partFiles", "extractions(cold)" } },
        { "warm", false,
            { "replacements(u1)", "adopt(u1)", "collect(u1)", "recheck(u1)", "finishDeletions", "retryAssetDeletions",
                "assetFolders", "retire", "promote(u1)", "placeholders", "resume(u1)", "recorder", "partFiles",
                "extractions(warm)" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pass);
        // The recorder has no answer here, which leaves the recording unfinished, so the warm pass
        // finds it and asks again.
        calls.clear();
        c.coldStart ? cold(recordingSteps()) : warm(recordingSteps());
        EXPECT_EQ(calls, c.order);
    }
}

TEST_F(UploadLedgerRepairTest, aClosedDatabaseIsLeftAlone)
{
    // Puts a database in place that is not open; neither kind of pass may then call a single step.
    LocalDatabase::replaceForTests();
    cold(recordingSteps());
    warm(recordingSteps());
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u' ').toStdString();
}

TEST_F(UploadLedgerRepairTest, aFailingStepEndsThePassAndReachesTheCaller)
{
    // Gives the repair of jobs something to ask about, so "recorder" would show up in the calls if
    // a pass went on after the failure.
    givenInterruptedRecording();
    const struct
    {
        // Must match the noted name with its owner, since that is what the steps compare; "adopt"
        // alone would never fail.
        const char *failing;
        QStringList before;
    } cases[] = {
        { "adopt(u1)", { "replacements(u1)" } },
        { "retryAssetDeletions", { "replacements(u1)", "adopt(u1)", "collect(u1)", "recheck(u1)", "finishDeletions" } },
        { "promote(u1)",
            { "replacements(u1)", "adopt(u1)", "collect(u1)", "recheck(u1)", "finishDeletions", "retryAssetDeletions",
                "assetFolders", "retire" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failing);
        calls.clear();
        const QString failing = QString::fromLatin1(c.failing);
        try {
            warm(recordingSteps(failing));
            // This records a failure without throwing, so the catch below does not swallow it.
            ADD_FAILURE() << "the pass ended without the step's error";
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), failing + QStringLiteral(" failed"));
        }
        EXPECT_EQ(calls, c.before + QStringList { failing }) << "nothing runs after the failed step";
    }
}

TEST_F(UploadLedgerRepairTest, passesThatOverlapStartOneResumePassOfInterruptedImports)
{
    int started = 0;
    // Left unfinished at first, which keeps the first resume pass suspended while further passes
    // come in.
    async::Promise<void> finish;
    Steps steps = recordingSteps();
    steps.resumeInterruptedImports = [&](QString) -> QCoro::Task<void> {
        ++started;
        // Kept as a local of the coroutine, so it lives for as long as the coroutine is suspended
        // on it.
        const async::Future<void> finished = finish.future();
        co_await finished;
    };
    // One object for all passes, because it has to know that a resume pass is already running;
    // cold() and warm() would make a new one each time.
    MediaUploadLedgerRepair &once = repair(steps);

    // Returns although `finish` is still open: the pass starts the resume step but does not wait
    // for its end.
    test::await(once.reconcileStartup(owner));
    test::await(once.reconcileStartup());
    test::await(once.reconcileStartup(owner));
    EXPECT_EQ(started, 1) << "the cold pass and a second sync join the running resume pass";

    // The passes that could have received this error are over, so it has to appear in the log
    // instead.
    finish.setException(std::make_exception_ptr(std::runtime_error("source went away")));
    ASSERT_TRUE(test::spinUntil([&] { return !logLines.isEmpty(); }));
    EXPECT_EQ(logLines, QStringList { "[MediaUploadJobService] source went away" });
    // `finish` has already failed by now, so the second resume pass fails as well; what counts is
    // that it was started.
    test::await(once.reconcileStartup(owner));
    EXPECT_EQ(started, 2) << "a pass that failed lets the next one start";
}

TEST_F(UploadLedgerRepairTest, aLockedJobGoesBackToTheQueueOnlyWhenNoRunCanStillHoldIt)
{
    // The end is relative to the test's clock: -60s is a lease that ran out a minute ago, 0s one
    // that ends at this very moment.
    const auto lease = [this](std::chrono::seconds fromNow) {
        return [this, fromNow](E &job) { job.leaseExpiresAt = clock.now() + fromNow; };
    };
    // A finalizing job belongs to the server once it has a task id or a server state other than
    // "none". Either one alone keeps it out of the queue; with neither, the upload has to be run
    // again.
    const auto handedOff = [](const char *taskId, const char *serverState) {
        return [=](E &job) {
            job.uploadState = QStringLiteral("finalizing");
            job.serverTaskId = taskId ? std::optional<QString>(QString::fromLatin1(taskId)) : std::nullopt;
            job.serverState = QString::fromLatin1(serverState);
        };
    };
    // A cold start ignores how long a lease still runs, as no run can have survived. A warm pass
    // reclaims only when the end is missing or not later than now, so the case of 0s is reclaimed
    // and that of 3600s is not.
    const struct
    {
        const char *what;
        bool coldStart;
        std::function<void(E &)> change;
        bool reclaimed;
    } cases[] = {
        { "cold start, lease alive for an hour", true, lease(3600s), true },
        { "warm pass, lease alive for an hour", false, lease(3600s), false },
        { "warm pass, lease ended a minute ago", false, lease(-60s), true },
        { "warm pass, lease ends right now", false, lease(0s), true },
        { "warm pass, no lease end", false, [](E &job) { job.leaseExpiresAt.reset(); }, true },
        { "cold start, preparing", true, [](E &job) { job.uploadState = QStringLiteral("preparing"); }, true },
        { "cold start, finalizing with a server task", true, handedOff("task_1", "none"), false },
        { "cold start, finalizing with a server state", true, handedOff(nullptr, "processing"), false },
        { "cold start, finalizing before the server answered", true, handedOff(nullptr, "none"), true },
        { "warm pass, another owner's job", false,
            [](E &job) {
                job.ownerUserId = QStringLiteral("u2");
                job.leaseExpiresAt.reset();
            },
            false },
        { "cold start, transient failure", true, [](E &job) { job.uploadState = QStringLiteral("transientFailed"); },
            false },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new id per case, because the jobs of earlier cases stay stored and are seen by the
        // later passes too.
        const E before = givenRunningJob(QStringLiteral("media_lock%1").arg(++n), c.change);
        c.coldStart ? cold() : warm();
        const E after = row(before.mediaJobId.value());
        if (!c.reclaimed) {
            EXPECT_EQ(fieldsOf(after), fieldsOf(before));
            continue;
        }
        // The expected row is the old one with the state reset and the three marks of the lock
        // removed. Comparing all fields makes any other change fail.
        E expected = before;
        expected.uploadState = QStringLiteral("waiting");
        expected.leaseOwner.reset();
        expected.leaseExpiresAt.reset();
        expected.executionAttemptId.reset();
        EXPECT_EQ(fieldsOf(after), fieldsOf(expected)) << "the processing attempt and the rest stay";
    }
}

TEST_F(UploadLedgerRepairTest, aReclaimWritesNothingWhenARunTookTheJobDuringTheTurnBeforeIt)
{
    // Holds timers back until the test advances it, which opens a gap between the moment the pass
    // picks a job and the moment it writes.
    async::ManualTime time;
    const struct
    {
        const char *what;
        bool coldStart;
        std::function<void(E &)> meanwhile;
        bool reclaimed;
    } cases[] = {
        { "nothing happened", true, [](E &) {}, true },
        { "a new run claimed it", true, [](E &job) { job.executionAttemptId = QStringLiteral("exec_2"); }, false },
        { "the user discarded it", true, [](E &job) { job.deletionState = QStringLiteral("deleteRequested"); }, false },
        { "the server took the task", true,
            [](E &job) {
                job.uploadState = QStringLiteral("finalizing");
                job.serverTaskId = QStringLiteral("task_1");
            },
            false },
        { "the run ended", true, [](E &job) { job.uploadState = QStringLiteral("transientFailed"); }, false },
        { "its run renewed the lease", false,
            [this](E &job) { job.leaseExpiresAt = clock.now() + std::chrono::seconds(300); }, false },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The lease ended a second ago, so cold and warm passes both pick the job. Only what
        // `meanwhile` does can stop the write.
        const E before = givenRunningJob(QStringLiteral("media_turn%1").arg(++n),
            [this](E &job) { job.leaseExpiresAt = clock.now() - std::chrono::seconds(1); });
        MediaUploadLedgerRepair &current = repair();
        // The task starts at once and runs until it waits for the next turn, so the job has
        // already been chosen when this line returns.
        QCoro::Task<void> pass = c.coldStart ? current.reconcileStartup() : current.reconcileStartup(owner);
        ASSERT_EQ(fieldsOf(row(before.mediaJobId.value())), fieldsOf(before)) << "the write waits for the next turn";
        // Plays the part of another writer in the gap. The pass must look at the row again before
        // writing, or it would put a job back that has a new attempt, a deletion request or a
        // lease renewed for 300 seconds.
        E changed = row(before.mediaJobId.value());
        c.meanwhile(changed);
        stored(changed);
        // No time passes, but the wait for the next turn is released and the pass goes on to its
        // write.
        time.advance(async::Micros(0));
        test::await(std::move(pass));
        const E after = row(before.mediaJobId.value());
        if (c.reclaimed) {
            EXPECT_EQ(after.uploadState.value(), u"waiting");
        } else {
            // Compared with the changed row, not with the first one: what was written in the gap
            // has to survive whole.
            EXPECT_EQ(fieldsOf(after), fieldsOf(changed));
        }
    }
}

TEST_F(UploadLedgerRepairTest, theRecorderDecidesWhatBecomesOfARecordingItWasCapturing)
{
    // Expected for the error code RECORDING_STORAGE_REQUIRED; the recorder's own "disk full" must
    // not reach the job.
    const QString storageText = QStringLiteral("기기 저장공간이 부족해요. 공간을 비우면 이어서 올려요.");
    // Makes an answer from the snapshot of the ended session: the state is set first, then
    // `change` fills in what the case needs.
    const auto session = [](const char *state, std::function<void(NativeRecordingSnapshot &)> change = {}) {
        return [state, change](const NativeRecordingSnapshot &ended) {
            NativeRecordingSnapshot snapshot = ended;
            snapshot.state = QString::fromLatin1(state);
            if (change)
                change(snapshot);
            return std::optional<NativeRecordingSnapshot>(snapshot);
        };
    };
    // Rethrows when the recorder is asked, so the error arises inside the pass and not while the
    // table is built.
    const auto failure = [](std::exception_ptr error) {
        return [error](const NativeRecordingSnapshot &) -> std::optional<NativeRecordingSnapshot> {
            std::rethrow_exception(error);
        };
    };
    const struct
    {
        const char *what;
        bool coldStart;
        std::function<std::optional<NativeRecordingSnapshot>(const NativeRecordingSnapshot &)> answer;
        std::optional<Expected> expected; // none: the job is left as it is
        bool salvaged = false;
    } cases[] = {
        { "warm pass, still recording", false, session("recording") },
        { "warm pass, paused by the user", false,
            session("paused", [](NativeRecordingSnapshot &s) { s.userPaused = true; }) },
        { "cold start, the recorder knows no such session", true,
            [](const NativeRecordingSnapshot &) { return std::optional<NativeRecordingSnapshot>(); } },
        { "cold start, salvaged after a crash", true,
            session("recovered",
                [](NativeRecordingSnapshot &s) {
                    // Salvaging leaves a second file beside the capture, and the job has to point
                    // to that one afterwards.
                    s.recoveryPath = s.filePath + QStringLiteral(".recovered.aac");
                    // 61.6 seconds are stored as 62 and the 4.2 seconds of the next case as 4, so
                    // the length is rounded to the nearest second.
                    s.durationMs = 61'600;
                    // Matches the 300 bytes the test writes to the salvaged file, not the 400 of
                    // the capture.
                    s.validBytes = 300;
                }),
            Expected { "available", "actionRequired", "recoveredRecording", std::nullopt, 62, 300 }, true },
        { "warm pass, completed while nobody listened", false,
            session("completed",
                [](NativeRecordingSnapshot &s) {
                    s.durationMs = 4'200;
                    s.validBytes = 400;
                }),
            Expected { "available", "actionRequired", "recoveredRecording", std::nullopt, 4, 400 } },
        { "cold start, failed with the recorder's text", true,
            session("failed", [](NativeRecordingSnapshot &s) { s.error = QStringLiteral("입력 장치가 사라졌어요"); }),
            Expected { "invalid", "actionRequired", "fileInvalid", QStringLiteral("입력 장치가 사라졌어요"), 0, 0 } },
        { "cold start, failed without a text", true, session("failed"),
            Expected { "invalid", "actionRequired", "fileInvalid", kDamaged, 0, 0 } },
        { "cold start, the recorder needs storage", true,
            failure(std::make_exception_ptr(
                RecorderCallError(QStringLiteral("RECORDING_STORAGE_REQUIRED"), QStringLiteral("disk full")))),
            Expected { "recording", "actionRequired", "storageRequired", storageText, 0, 0 } },
        { "cold start, another recorder error", true,
            failure(std::make_exception_ptr(RecorderCallError(QStringLiteral("AUDIO_IO_ERROR"), std::nullopt))) },
        { "cold start, no recorder on this host", true, failure(std::make_exception_ptr(RecorderUnavailableError())) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        logLines.clear();
        const E before = givenInterruptedRecording();
        const QString capture = before.localPath.value();
        // The file has to be there before the pass, which takes it over in place of the capture.
        if (c.salvaged)
            writeBytes(capture + QStringLiteral(".recovered.aac"), QByteArray(300, 's'));
        // Its state is a filler; session() puts the state of the case in its place.
        const NativeRecordingSnapshot ended = endedSession(before, QStringLiteral("idle"));
        // Recordings of the earlier cases are asked about again; the recorder knows only this one.
        recorderAnswer = [&](const NativeRecordingSnapshotQuery &query) {
            return query.assetId == before.assetId ? c.answer(ended) : std::nullopt;
        };

        c.coldStart ? cold() : warm();

        // Earlier cases that were left alone are asked about as well, so the question about this
        // recording has to be searched for.
        const auto aboutThis = std::find_if(
            asked.begin(), asked.end(), [&](const auto &query) { return query.assetId == before.assetId; });
        ASSERT_NE(aboutThis, asked.end());
        EXPECT_EQ(aboutThis->ownerUserId, owner);
        EXPECT_EQ(aboutThis->filePath, capture);
        EXPECT_EQ(aboutThis->sessionId, before.assetId);
        // Holds for the cases with recorder errors too: a recorder that fails or is absent is an
        // expected outcome and not a failed repair.
        EXPECT_TRUE(logLines.isEmpty()) << logLines.join(u'\n').toStdString();
        if (!c.expected) {
            EXPECT_EQ(fieldsOf(row(before.mediaJobId.value())), fieldsOf(before));
            continue;
        }
        expectRepaired(before, *c.expected);
        if (c.salvaged) {
            EXPECT_EQ(row(before.mediaJobId.value()).localPath.value(), capture + QStringLiteral(".recovered.aac"));
        }
        const MediaAssetEntity asset = LocalDatabase::instance()
                                           .collection<MediaAssetEntity>()
                                           .query()
                                           .where(MediaAssetQueries::assetIdEqualTo(*before.assetId))
                                           .findFirst()
                                           .value();
        // Only the storage case keeps its capture active, since its job stays in "recording". The
        // string_view makes this a comparison of text; two plain character pointers would be
        // compared by address.
        EXPECT_EQ(asset.captureActive, c.expected->localState == std::string_view("recording"))
            << "an ended session's capture is finished";
    }
}

TEST_F(UploadLedgerRepairTest, anUnfinishedJobTheRecorderCannotSpeakForIsJudgedByItsFile)
{
    const QByteArray complete(2048, 'a');
    // Has the header and the media data but no "moov" box, without which an MP4 cannot be played.
    // It is 16 + 72 = 88 bytes long, and the damaged job must still report that size. The brand
    // needs its explicit length because it contains zero bytes.
    const QByteArray unfinalized = box("ftyp", QByteArray("M4A \0\0\0\0", 8)) + box("mdat", QByteArray(64, 'm'));
    const auto legacyAsset = [this](const QString &mediaJobId) {
        const QString path = folders.recordingsDir() + u'/' + mediaJobId + QStringLiteral(".m4a");
        // Written here, so the cases with such an asset have a file of 2048 bytes although their
        // `file` is empty.
        writeBytes(path, QByteArray(2048, 'a'));
        const MediaAssetEntity asset = assets.importLegacyPath(path, owner);
        return [asset, path](E &job) {
            job.localState = QStringLiteral("recording");
            job.assetId = asset.assetId.value();
            job.localPath = path;
        };
    };
    const auto kind = [](const char *sourceKind, const char *localState) {
        return [=](E &job) {
            job.sourceKind = QString::fromLatin1(sourceKind);
            job.localState = QString::fromLatin1(localState);
        };
    };
    // 62 is the probe's 61.6 seconds rounded, and 2048 is the size of the complete file.
    const Expected recovered { "available", "actionRequired", "recoveredRecording", std::nullopt, 62, 2048 };
    const struct
    {
        const char *what;
        bool coldStart;
        std::optional<QByteArray> file; // none: there is no file
        std::function<void(E &)> change;
        std::optional<Expected> expected; // none: the job is left as it is
        // Whether the probe is asked for the length. A job that already has one, such as the 30
        // seconds below, keeps it and is not measured.
        bool measured = false;
    } cases[] = {
        { "a complete file without a length", true, complete, {}, recovered, true },
        { "a complete file with its length", true, complete, [](E &job) { job.durationSeconds = 30; },
            Expected { "available", "actionRequired", "recoveredRecording", std::nullopt, 30, 2048 } },
        { "a file gone", true, std::nullopt, {},
            Expected { "missing", "actionRequired", "fileMissing", QStringLiteral("earlier"), 0, 1000 } },
        { "an empty file", true, QByteArray(), {},
            Expected { "invalid", "actionRequired", "fileInvalid", kDamaged, 0, 0 } },
        { "a container the writer never finished", true, unfinalized, {},
            Expected { "invalid", "actionRequired", "fileInvalid", kDamaged, 0, unfinalized.size() } },
        { "an older recording still acquiring", true, std::nullopt, kind("legacyRecording", "acquiring"),
            Expected { "missing", "actionRequired", "fileMissing", QStringLiteral("earlier"), 0, 1000 } },
        { "cold start, a recording whose asset is not a capture", true, std::nullopt, {}, recovered, true },
        { "warm pass, a commit without an asset", false, complete, {}, std::nullopt },
        { "warm pass, a recording whose asset is not a capture", false, std::nullopt, {}, std::nullopt },
        { "a picked file still being copied", true, std::nullopt, kind("pickedFile", "acquiring"), std::nullopt },
        { "a shared file still being copied", true, std::nullopt,
            [&](E &job) {
                kind("sharedFile", "acquiring")(job);
                job.importSourcePath = QStringLiteral("/tmp/share_inbox/lecture.m4a");
            },
            std::nullopt },
        { "a job being deleted", true, std::nullopt,
            [](E &job) { job.deletionState = QStringLiteral("deleteRequested"); }, std::nullopt },
        { "warm pass, another owner's job", false, std::nullopt,
            [&](E &job) {
                kind("legacyRecording", "acquiring")(job);
                job.ownerUserId = QStringLiteral("u2");
            },
            std::nullopt },
    };
    measuredSeconds = 61.6;
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        measured.clear();
        const QString mediaJobId = QStringLiteral("media_file%1").arg(++n);
        // Chosen by the words in the case's name, so renaming those two cases would take their
        // asset away.
        const bool onLegacyAsset = QByteArray(c.what).contains("asset is not a capture");
        const std::function<void(E &)> asset = onLegacyAsset ? legacyAsset(mediaJobId) : std::function<void(E &)>();
        // The common start is an interrupted commit without a length. The asset is applied next
        // and the change of the case last, so that each can override what came before.
        const E before = givenJob(mediaJobId, [&](E &job) {
            job.localState = QStringLiteral("committing");
            job.localPath = folders.inboxDir() + u'/' + mediaJobId + QStringLiteral(".aac");
            job.durationSeconds = 0;
            // Shows what happens to an old error: a recovered job loses it, a missing file keeps
            // it and a damaged file replaces it with kDamaged.
            job.lastError = QStringLiteral("earlier");
            if (asset)
                asset(job);
            if (c.change)
                c.change(job);
        });
        // Comes after the job because the path is read from the finished row.
        if (c.file)
            writeBytes(before.localPath.value(), *c.file);

        c.coldStart ? cold() : warm();

        // Jobs of the earlier cases that were left alone are looked at again; only this one counts.
        EXPECT_EQ(measured.contains(before.localPath.value()), c.measured);
        EXPECT_TRUE(asked.isEmpty()) << "only a capture of the recorder is asked about";
        if (c.expected) {
            expectRepaired(before, *c.expected);
        } else {
            EXPECT_EQ(fieldsOf(row(mediaJobId)), fieldsOf(before));
        }
    }
}

TEST_F(UploadLedgerRepairTest, aJobWhoseRepairFailsIsLoggedAndThePassGoesOn)
{
    const E broken = givenInterruptedRecording();
    // The recorder reports more audio than the capture holds, so the store refuses to take it over.
    recorderAnswer = [&](const NativeRecordingSnapshotQuery &) {
        NativeRecordingSnapshot snapshot = endedSession(broken, QStringLiteral("completed"));
        snapshot.durationMs = 2000;
        // The capture holds 400 bytes, so 999 cannot be true.
        snapshot.validBytes = 999;
        return std::optional<NativeRecordingSnapshot>(snapshot);
    };
    // Has no file, so a repair that reaches it marks it as missing.
    const E next
        = givenJob(QStringLiteral("media_next"), [](E &job) { job.localState = QStringLiteral("committing"); });
    // No job owns this part file, and part files are swept after the jobs are repaired; its
    // removal shows that the pass got past the failure.
    const QString stray = folders.inboxDir() + QStringLiteral("/stray.1.part");
    writeBytes(stray, "x");

    cold();

    EXPECT_EQ(logLines,
        QStringList { "[MediaUploadJobService] 미완료 작업 복구 보류: 확정된 녹음 파일을 확인할 수 없습니다." });
    // The failed job keeps its state, so it is still there as an unfinished recording for a later
    // pass.
    EXPECT_EQ(row(broken.mediaJobId.value()).localState.value(), u"recording");
    EXPECT_EQ(row(next.mediaJobId.value()).localState.value(), u"missing") << "the next job is still repaired";
    EXPECT_FALSE(QFileInfo::exists(stray)) << "and the pass ran to its end";
}

TEST_F(UploadLedgerRepairTest, thePassRetiresAndSweepsWithTheLedgersOwnSteps)
{
    const QString inbox = folders.inboxDir();
    // An import still under way, which protects the part file that carries its id.
    givenJob(QStringLiteral("media_copying"), [&](E &job) {
        job.sourceKind = QStringLiteral("pickedFile");
        job.localState = QStringLiteral("acquiring");
        job.localPath = inbox + QStringLiteral("/media_copying.mp3");
    });
    const QString gone = inbox + QStringLiteral("/gone.m4a");
    writeBytes(gone, "copy");
    const QString held = inbox + QStringLiteral("/held.m4a");
    writeBytes(held, "copy");
    // The folder has the name of the copy's part file, so the clean-up cannot finish and the
    // tombstoned row must stay.
    QDir().mkpath(held + QStringLiteral(".part")); // a companion no file deletion removes
    givenJob(QStringLiteral("media_gone"), [&](E &job) {
        job.deletionState = QStringLiteral("tombstoned");
        job.localPath = gone;
    });
    givenJob(QStringLiteral("media_held"), [&](E &job) {
        job.deletionState = QStringLiteral("tombstoned");
        job.localPath = held;
    });
    // One part file of a stored job, one without a job and one in a subfolder; only the second may
    // go.
    for (const char *name : { "media_copying.1.part", "stray.2.part", "sub/deep.3.part" })
        writeBytes(inbox + u'/' + QString::fromLatin1(name), "x");
    const QString leftFolder = dataRoot() + QStringLiteral("/audio_assets/0123456789abcdef0123456789abcdef");
    QDir().mkpath(leftFolder);

    cold();

    // The two are media_copying and media_held.
    EXPECT_EQ(count<E>(), 2) << "the job whose copy is gone is retired, the other keeps its row";
    EXPECT_TRUE(QFileInfo::exists(inbox + QStringLiteral("/media_copying.1.part")));
    EXPECT_FALSE(QFileInfo::exists(inbox + QStringLiteral("/stray.2.part")));
    EXPECT_TRUE(QFileInfo::exists(inbox + QStringLiteral("/sub/deep.3.part")));
    EXPECT_FALSE(QFileInfo::exists(leftFolder)) << "an asset's folder its deletion left behind";
}

// The sound a transfer extracted from a video outlives its run only while that run holds the job. A process killed
// in the middle of an upload leaves its job's lease alive for minutes; the next start has no run yet, so it takes
// every extraction however the rows look. A later pass spares the one a live lease still holds, and the one a
// recovery (which holds no lease) is writing.
TEST_F(UploadLedgerRepairTest, anExtractionIsSweptUnlessARunStillHoldsItsJob)
{
    const struct
    {
        const char *pass;
        bool coldStart;
        QStringList left;
    } cases[] = {
        { "start after a kill mid-upload", true, {} },
        { "pass while a run uploads or recovers", false, { "media_recovering_recovered.m4a", "media_running.m4a" } },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pass);
        const QString suffix = QString::number(++n);
        const QString running = QStringLiteral("media_running") + suffix;
        const QString ended = QStringLiteral("media_ended") + suffix;
        // Three extractions for three situations: a live lease, a lease that ended 60 seconds ago
        // and, with "media_gone", no job at all.
        givenRunningJob(running);
        givenRunningJob(ended, [this](E &job) { job.leaseExpiresAt = clock.now() - 60s; });
        const QString extractions = folders.inboxDir() + QStringLiteral("/.extract/");
        for (const QString &name : { running, ended, QStringLiteral("media_gone") + suffix })
            writeBytes(extractions + name + QStringLiteral(".m4a"), "sound");
        writeBytes(extractions + QStringLiteral("sub/kept.m4a"), "not a leftover of ours");
        const QString recovering = *folders.recoveryExtractionPathFor(QStringLiteral("media_recovering") + suffix);
        writeBytes(recovering, "sound");
        // The hold lasts as long as this pointer, so it has to stay in scope until the pass is
        // over. The cold case has none, as no recovery can be running at a start.
        const std::shared_ptr<void> held = c.coldStart ? nullptr : folders.holdExtraction(recovering);

        c.coldStart ? cold() : warm();

        QStringList left;
        for (const QString &name : QDir(extractions).entryList(QDir::Files | QDir::Hidden))
            left << QString(name).remove(suffix);
        EXPECT_EQ(left, c.left);
        EXPECT_TRUE(QFileInfo::exists(extractions + QStringLiteral("sub/kept.m4a"))) << "subfolders are left alone";
        // Removes what the pass spared, so the next case lists only its own files.
        for (const QString &name : QDir(extractions).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(extractions + name);
    }
}

} // namespace
} // namespace tavoni
