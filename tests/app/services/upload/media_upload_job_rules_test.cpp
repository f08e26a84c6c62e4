/*
 * Checks the rules that decide what may happen to an upload job: retry delays, state sets, leases,
 * remote sessions, server statuses, recovered recordings, generated ids and the texts shown when
 * taking in a file fails. Most tests walk a table: a row changes a few fields of a valid starting
 * job or names an input, and a loop compares the rule's answer with the expected one. Time comes
 * in as a constant and randomness as scripted bytes or a fixed draw, so expected values are exact
 * to the microsecond or hex digit. The jitter draw is set through a free function and outlives a
 * test unless it is cleared, which is why it is installed through a scoped object.
 */
#include "app/core/formatters.h"
#include "app/core/retry_jitter.h"
#include "app/services/upload/media_intake.h"
#include "app/services/upload/media_upload_ids.h"
#include "app/services/upload/media_upload_job_rules.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <deque>
#include <functional>
#include <stdexcept>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using time::Instant;

// A constant instant instead of a clock reading, so a lease can be placed exactly one microsecond
// before or after it and the answer cannot depend on how fast the test runs.
const Instant now = Instant::fromSeconds(1700000000);

/// Hands out the bytes it was given, in order; running dry is a test failure.
class ScriptedRandom final : public ids::RandomSource
{
public:
    // Takes ints so that a script can be written as plain hex literals; fill() narrows them to
    // bytes, so script values should stay within 0 to 255.
    explicit ScriptedRandom(std::initializer_list<int> bytes)
        : m_bytes(bytes.begin(), bytes.end())
    {
    }
    void fill(std::span<quint8> out) override
    {
        // Used bytes are popped, so a second call goes on where the first stopped. This lets one
        // script hold a draw that gets rejected followed by the draw that replaces it.
        for (quint8 &b : out) {
            if (m_bytes.empty()) {
                ADD_FAILURE() << "random source ran dry";
                // ADD_FAILURE does not leave the function, so the caller still needs defined
                // bytes. Zero is a draw the id generators accept, so a generator that draws again
                // after a rejection comes to an end.
                b = 0;
                continue;
            }
            b = quint8(m_bytes.front());
            m_bytes.pop_front();
        }
    }

private:
    std::deque<int> m_bytes;
};

/// Installs a fixed jitter draw for one test.
class FixedJitter
{
public:
    // Keep the object in a named variable for as long as delays are computed; as an unnamed
    // temporary it would clear the draw at the end of its own statement.
    explicit FixedJitter(double r)
    {
        // The draw is captured by value because the callback runs after this constructor has
        // returned and its parameter is gone.
        setJitterRandom([r] { return r; });
    }
    // Puts an empty function in place of the lambda, so the fixed draw does not leak into later
    // tests.
    ~FixedJitter() { setJitterRandom({}); }
};

// Builds the neutral job the cases start from: not being deleted, nothing known from the server,
// and no lease, attempt or session set here. A test adds what its rule needs, so a case can then
// break a single condition.
MediaUploadJobEntity jobIn(const char *uploadState)
{
    MediaUploadJobEntity job;
    job.mediaJobId = QStringLiteral("media_1_a");
    // The text is stored unchecked, which lets the tables also try states that do not exist, such
    // as "Waiting".
    job.uploadState = QString::fromLatin1(uploadState);
    job.deletionState = QString(MediaJobDeletionState::none);
    job.serverState = storedText(MediaJobServerState::None);
    return job;
}

// The wait is 5 s × 2^(count − 1), so count 6 gives 5 × 32 = 160 s. Count 7 would give 320 s and
// is cut to 300 s. Zero and negative counts are treated like the first failure, and 100 shows that
// a large count neither overflows nor wraps.
TEST(MediaUploadJobBackoff, doublesFromFiveSecondsAndStopsAtFiveMinutes)
{
    const struct
    {
        std::int64_t count;
        std::chrono::seconds backoff;
    } cases[] = { { -3, 5s }, { 0, 5s }, { 1, 5s }, { 2, 10s }, { 3, 20s }, { 4, 40s }, { 5, 80s }, { 6, 160s },
        { 7, 300s }, { 8, 300s }, { 100, 300s } };
    for (const auto &c : cases)
        EXPECT_EQ(jobBackoff(c.count), c.backoff) << c.count;
}

TEST(MediaUploadJobBackoff, theJitteredDelayFoldsBackBelowFiveMinutes)
{
    const struct
    {
        const char *name;
        std::int64_t count;
        double r;
        std::chrono::microseconds delay;
    } cases[] = {
        { "no jitter", 1, 0.0, 5s },
        { "half of the most jitter", 2, 0.5, 12500ms },
        { "a 300 s backoff without jitter stays", 7, 0.0, 300s },
        // 300 s + floor(150 s × r) = 301 s folds to 299 s.
        { "one second past the longest wait folds back", 7, (1e6 + 0.5) / 150e6, 299s },
        { "the most jitter on the longest backoff", 9, 0.999999, 150s + 150us },
        { "a 160 s backoff may grow up to 240 s", 6, 0.999999, 160s + 79999920us },
    };
    for (const auto &c : cases) {
        // Lives for one pass of the loop, so its destructor clears the draw before the next case
        // installs another one.
        FixedJitter jitter(c.r);
        EXPECT_EQ(jobRetryDelay(c.count), c.delay) << c.name;
    }
}

// The three sets overlap: transientFailed is active because it will be tried again, and terminal
// because a run has ended with it. Locked covers the four states in which a run is working on the
// job. A paused job is in none of them, and the comparison is case-sensitive, so "Waiting" matches
// nothing.
TEST(MediaUploadJobRules, aStateBelongsOnlyToTheSetsItIsNamedIn)
{
    const struct
    {
        const char *state;
        bool active;
        bool locked;
        bool terminal;
    } cases[] = {
        { "waiting", true, false, false },
        { "preparing", true, true, false },
        { "initializing", true, true, false },
        { "uploading", true, true, false },
        { "finalizing", true, true, false },
        { "transientFailed", true, false, true },
        { "actionRequired", false, false, true },
        { "completed", false, false, true },
        { "paused", false, false, false },
        { "Waiting", false, false, false },
    };
    for (const auto &c : cases) {
        const QString state = QString::fromLatin1(c.state);
        EXPECT_EQ(activeUploadStateNames().contains(state), c.active) << c.state;
        EXPECT_EQ(isLockedUploadState(jobIn(c.state)), c.locked) << c.state;
        EXPECT_EQ(terminalUploadStateNames().contains(state), c.terminal) << c.state;
    }
}

// The finished outcomes are transientFailed, actionRequired and completed. Moving between two of
// them is not backward, and neither is a step between two unfinished states, even finalizing to
// uploading. The rule therefore stops a late progress write from reopening an outcome but does not
// enforce the order of the working states.
TEST(MediaUploadJobRules, aProgressWriteIsBackwardOnlyFromAFinishedOutcomeToAnUnfinishedState)
{
    const struct
    {
        const char *current;
        const char *next;
        bool backward;
    } cases[] = {
        { "transientFailed", "uploading", true },
        { "completed", "finalizing", true },
        { "actionRequired", "waiting", true },
        { "completed", "paused", true },
        { "transientFailed", "actionRequired", false },
        { "actionRequired", "completed", false },
        { "uploading", "completed", false },
        { "preparing", "uploading", false },
        { "finalizing", "uploading", false },
        { "paused", "uploading", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isBackwardUploadTransition(QString::fromLatin1(c.current), QString::fromLatin1(c.next)), c.backward)
            << c.current << " -> " << c.next;
}

// The end itself is exclusive: a lease ending at `now` is no longer live, while one ending a
// microsecond later is. An owner or an end alone does not count, so half-filled lease fields never
// make a job look held.
TEST(MediaUploadJobRules, aLeaseIsLiveOnlyWithBothFieldsAndAnEndStrictlyAfterNow)
{
    const struct
    {
        const char *name;
        std::optional<QString> owner;
        std::optional<Instant> expiresAt;
        bool live;
    } cases[] = {
        { "ends a microsecond from now", QStringLiteral("coordinator_1_a"), now + 1us, true },
        { "ends exactly now", QStringLiteral("coordinator_1_a"), now, false },
        { "ended a microsecond ago", QStringLiteral("coordinator_1_a"), now - 1us, false },
        { "an end without an owner", std::nullopt, now + 300s, false },
        { "an owner without an end", QStringLiteral("coordinator_1_a"), std::nullopt, false },
    };
    for (const auto &c : cases) {
        MediaUploadJobEntity job = jobIn("uploading");
        job.leaseOwner = c.owner;
        job.leaseExpiresAt = c.expiresAt;
        EXPECT_EQ(hasLiveUploadLease(job, now), c.live) << c.name;
    }
}

// The upload state and the lease are checked separately. Preparing without a lease still allows a
// new file, whereas initializing, uploading and finalizing refuse it even without one, and a
// waiting job is refused while its lease is live. Of the deletion states, remoteCleanupPending
// does not stand in the way because it concerns the remote session and not the local file.
TEST(MediaUploadJobRules, aFileIsReplaceableOnlyWhileNoRunSendsItAndNothingDiscardsIt)
{
    const struct
    {
        const char *name;
        std::function<void(MediaUploadJobEntity &)> change;
        bool replaceable;
    } cases[] = {
        { "waiting", [](auto &) {}, true },
        { "failed for now", [](auto &job) { job.uploadState = QStringLiteral("transientFailed"); }, true },
        { "preparing without a lease", [](auto &job) { job.uploadState = QStringLiteral("preparing"); }, true },
        { "uploading", [](auto &job) { job.uploadState = QStringLiteral("uploading"); }, false },
        { "initializing", [](auto &job) { job.uploadState = QStringLiteral("initializing"); }, false },
        { "finalizing", [](auto &job) { job.uploadState = QStringLiteral("finalizing"); }, false },
        { "completed", [](auto &job) { job.uploadState = QStringLiteral("completed"); }, false },
        { "held by a live run",
            [](auto &job) {
                // The upload state stays "waiting" here, so the live lease alone must cause the
                // refusal.
                job.leaseOwner = QStringLiteral("coordinator_1_a");
                job.leaseExpiresAt = now + 1s;
            },
            false },
        { "being deleted", [](auto &job) { job.deletionState = QStringLiteral("localDeletePending"); }, false },
        { "only its remote session is cleaned",
            [](auto &job) { job.deletionState = QStringLiteral("remoteCleanupPending"); }, true },
    };
    for (const auto &c : cases) {
        // A fresh job per case keeps the change made by one row from reaching the next.
        MediaUploadJobEntity job = jobIn("waiting");
        c.change(job);
        EXPECT_EQ(isFileReplaceable(job, now), c.replaceable) << c.name;
    }
}

// Attaching is the looser question: a job with no session recorded yet may take one on, but that
// is not a match. Both need a complete snapshot, meaning an attempt, a non-empty upload id and a
// generation above zero, and both need the same attempt. Once the job has a session, a different
// upload id or generation refuses the attachment too.
TEST(MediaUploadJobRules, aSessionAttachesOnlyToItsOwnAttemptAndMatchesOnlyWhenEveryPartIsEqual)
{
    MediaUploadCancelSnapshot snapshot;
    snapshot.mediaJobId = QStringLiteral("media_1_a");
    snapshot.processingAttemptId = QStringLiteral("pa_media_1_a_2_b");
    snapshot.serverUploadId = QStringLiteral("up_1");
    snapshot.sessionGeneration = 2;
    snapshot.serverState = QStringLiteral("uploading");
    const struct
    {
        const char *name;
        std::function<void(MediaUploadJobEntity &, MediaUploadCancelSnapshot &)> change;
        bool attachable;
        bool matches;
    } cases[] = {
        { "the same session", [](auto &, auto &) {}, true, true },
        { "no session recorded yet",
            [](auto &job, auto &) {
                job.serverUploadId.reset();
                // Generation 0 together with a missing upload id is how a job without a session
                // looks.
                job.sessionGeneration = 0;
            },
            true, false },
        { "an older generation on the job", [](auto &job, auto &) { job.sessionGeneration = 1; }, false, false },
        { "another upload id on the job", [](auto &job, auto &) { job.serverUploadId = QStringLiteral("up_0"); }, false,
            false },
        { "another attempt", [](auto &job, auto &) { job.processingAttemptId = QStringLiteral("pa_other"); }, false,
            false },
        { "a snapshot without a generation", [](auto &, auto &snap) { snap.sessionGeneration = 0; }, false, false },
        { "a snapshot with an empty upload id", [](auto &, auto &snap) { snap.serverUploadId = QString(); }, false,
            false },
        { "a snapshot without an attempt", [](auto &, auto &snap) { snap.processingAttemptId.reset(); }, false, false },
    };
    for (const auto &c : cases) {
        MediaUploadJobEntity job = jobIn("actionRequired");
        // The job starts as an exact copy of the snapshot's session, so a refusal can be traced to
        // the one part the case changes.
        job.processingAttemptId = snapshot.processingAttemptId;
        job.serverUploadId = snapshot.serverUploadId;
        job.sessionGeneration = snapshot.sessionGeneration;
        MediaUploadCancelSnapshot snap = snapshot;
        c.change(job, snap);
        EXPECT_EQ(canAttachRemoteSession(job, snap), c.attachable) << c.name;
        EXPECT_EQ(matchesRemoteSession(job, snap), c.matches) << c.name;
    }
}

// Three conditions must hold together: the state is finalizing, a processing attempt exists, and
// the server has made itself known through either a non-empty task id or a server state other than
// none. One of the two signs is enough, because either may be recorded first.
TEST(MediaUploadJobRules, onlyAFinalizingAttemptTheServerHasNamedAwaitsTheHandoff)
{
    const struct
    {
        const char *name;
        std::function<void(MediaUploadJobEntity &)> change;
        bool awaiting;
    } cases[] = {
        { "a known task", [](auto &job) { job.serverTaskId = QStringLiteral("task_1"); }, true },
        { "a known server state", [](auto &job) { job.serverState = QStringLiteral("finalizing"); }, true },
        { "neither", [](auto &) {}, false },
        { "an empty task id", [](auto &job) { job.serverTaskId = QString(); }, false },
        { "no attempt",
            [](auto &job) {
                // The task id is set so that the missing attempt is the sole reason for the
                // refusal; the next case does the same for the state.
                job.serverTaskId = QStringLiteral("task_1");
                job.processingAttemptId.reset();
            },
            false },
        { "still uploading",
            [](auto &job) {
                job.serverTaskId = QStringLiteral("task_1");
                job.uploadState = QStringLiteral("uploading");
            },
            false },
    };
    for (const auto &c : cases) {
        MediaUploadJobEntity job = jobIn("finalizing");
        job.processingAttemptId = QStringLiteral("pa_media_1_a_2_b");
        c.change(job);
        EXPECT_EQ(isAwaitingServerHandoff(job), c.awaiting) << c.name;
    }
}

// The starting job satisfies the rule and each further case takes away one condition. An empty
// task id counts as none, just like an absent one.
TEST(MediaUploadJobRules, onlyACompletedJobWhoseTaskTheListShowedAndThatNothingDiscardsCountsAsSighted)
{
    const struct
    {
        const char *name;
        std::function<void(MediaUploadJobEntity &)> change;
        bool sighted;
    } cases[] = {
        { "sighted", [](auto &) {}, true },
        { "never sighted", [](auto &job) { job.serverSightedAt.reset(); }, false },
        { "not completed", [](auto &job) { job.uploadState = QStringLiteral("finalizing"); }, false },
        { "no task", [](auto &job) { job.serverTaskId.reset(); }, false },
        { "an empty task id", [](auto &job) { job.serverTaskId = QString(); }, false },
        { "being discarded", [](auto &job) { job.deletionState = QStringLiteral("tombstoned"); }, false },
    };
    for (const auto &c : cases) {
        MediaUploadJobEntity job = jobIn("completed");
        job.serverSightedAt = now;
        job.serverTaskId = QStringLiteral("task_1");
        c.change(job);
        EXPECT_EQ(isSightedCompleted(job), c.sighted) << c.name;
    }
}

// Surrounding blanks, tabs and line ends are dropped before the lookup, but the case must match.
// Unknown and empty texts give nullopt, which differs from the known status "none".
TEST(MediaUploadJobRules, serverStatusesAreTrimmedButKeepTheirLetterCase)
{
    const struct
    {
        const char *status;
        std::optional<MediaJobServerState> state;
    } cases[] = {
        { " queued ", MediaJobServerState::Queued },
        { "failed", MediaJobServerState::Failed },
        { "\tarchived\n", MediaJobServerState::Archived },
        { "none", MediaJobServerState::None },
        { "Queued", std::nullopt },
        { "QUEUED", std::nullopt },
        { "", std::nullopt },
        { "done", std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(serverStateFromStatus(QString::fromLatin1(c.status)), c.state) << '"' << c.status << '"';
}

// Unlike server statuses, reasons are not trimmed: a leading blank already makes the text unknown.
// An absent reason gives nullopt, while the text "none" is a real value.
TEST(MediaUploadJobRules, aWireReasonMustBeNamedExactly)
{
    EXPECT_EQ(actionRequiredReasonFromWire(QStringLiteral("aiConsentRequired")),
        MediaJobActionRequiredReason::AiConsentRequired);
    EXPECT_EQ(actionRequiredReasonFromWire(QStringLiteral("none")), MediaJobActionRequiredReason::None);
    EXPECT_EQ(actionRequiredReasonFromWire(QStringLiteral(" fileMissing")), std::nullopt);
    EXPECT_EQ(actionRequiredReasonFromWire(QStringLiteral("FileMissing")), std::nullopt);
    EXPECT_EQ(actionRequiredReasonFromWire(std::nullopt), std::nullopt);
}

// Recovery does not queue the job. It records the measured length and size, marks the file
// available, drops the old error and asks the user to decide.
TEST(MediaUploadJobRules, aRecoveredRecordingWaitsForTheUserWithItsMeasuredFile)
{
    MediaUploadJobEntity job = jobIn("waiting");
    job.localState = QString(MediaJobLocalState::recording);
    job.lastError = QStringLiteral("녹음 중 오류");
    const MediaUploadJobEntity recovered = applyRecoveredRecording(job, 1800, 12345678);
    EXPECT_EQ(recovered.durationSeconds, 1800);
    EXPECT_EQ(recovered.fileSizeBytes, 12345678);
    EXPECT_EQ(recovered.localState.value(), QStringLiteral("available"));
    EXPECT_EQ(recovered.uploadState.value(), QStringLiteral("actionRequired"));
    EXPECT_EQ(recovered.actionRequiredReason.value(), QStringLiteral("recoveredRecording"));
    EXPECT_EQ(recovered.lastError, std::nullopt);
    EXPECT_EQ(job.uploadState.value(), QStringLiteral("waiting")) << "the caller's job is left as it was";
}

// Salvaged recordings would all read "저장된 강의"; the start time tells them apart as the save dialog would.
TEST(MediaUploadJobRules, aRecoveredRecordingWithoutATitleIsNamedAfterItsStart)
{
    // The start lies three seconds after creation, so the cases can name which of the two instants
    // the title is built from.
    const Instant created = Instant::fromSeconds(1'797'000'000);
    const Instant started = created + std::chrono::seconds(3);
    // A title that is absent or only blanks is replaced, using the start if it is known and the
    // creation time otherwise. A real title is kept as it is.
    const struct
    {
        const char *name;
        std::optional<QString> title;
        std::optional<Instant> startedAt;
        QString named;
    } cases[] = {
        { "no title", std::nullopt, started, formatters::recordingTitle(started) },
        { "a blank title", QStringLiteral("  "), started, formatters::recordingTitle(started) },
        { "no start noted", std::nullopt, std::nullopt, formatters::recordingTitle(created) },
        { "a title of its own", QStringLiteral("자료구조 3주차"), started, QStringLiteral("자료구조 3주차") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MediaUploadJobEntity job = jobIn("waiting");
        job.createdAt = created;
        job.startedAt = c.startedAt;
        job.title = c.title;
        EXPECT_EQ(applyRecoveredRecording(job, 40, 1000).title, c.named);
    }
}

// An id is a prefix, the time in whole milliseconds and a hex number without leading zeros. The
// instant ends in 123999 microseconds and must give 123, which shows that the time is cut off and
// not rounded.
TEST(MediaUploadIds, idsCarryThePrefixTheMillisecondsAndALowerCaseRandomBelowTheBound)
{
    // Little-endian draws: 0x7fffffff is the bound itself and is drawn again; the high bit is masked off.
    const Instant at = Instant::fromMicros(1700000000123999);
    {
        // The first four bytes read as 0x7fffffff and are rejected, the next four as 0x0000000a,
        // so the id ends in "a".
        ScriptedRandom random { 0xff, 0xff, 0xff, 0x7f, 0x0a, 0x00, 0x00, 0x00 };
        EXPECT_EQ(newMediaJobId(at, random), QStringLiteral("media_1700000000123_a"));
    }
    {
        // The bytes read as 0xfffffffe; without the high bit that is 0x7ffffffe, the largest value
        // accepted.
        ScriptedRandom random { 0xfe, 0xff, 0xff, 0xff };
        EXPECT_EQ(newExecutionAttemptId(at, random), QStringLiteral("exec_1700000000123_7ffffffe"));
    }
    {
        ScriptedRandom random { 0x00, 0x00, 0x00, 0x00 };
        EXPECT_EQ(newLeaseOwner(at, random), QStringLiteral("coordinator_1700000000123_0"));
    }
    {
        // The bytes read as 0x0eadbeef, and the leading zero is not printed. The whole media job
        // id, with its own time and random part, is placed before the new ones.
        ScriptedRandom random { 0xef, 0xbe, 0xad, 0x0e };
        EXPECT_EQ(newProcessingAttemptId(QStringLiteral("media_1700000000000_1f"), at, random),
            QStringLiteral("pa_media_1700000000000_1f_1700000000123_eadbeef"));
    }
    // Zero needs an alternative of its own, since the first one forbids a leading zero.
    const QRegularExpression form(
        QStringLiteral("^media_1700000000123_[1-9a-f][0-9a-f]{0,7}$|^media_1700000000123_0$"));
    for (int i = 0; i < 200; ++i) {
        const QString id = newMediaJobId(at, ids::secureRandom());
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        bool ok = false;
        // The pattern admits eight hex digits up to ffffffff, so the bound has to be checked on
        // the number. Section 2 is the part after the second underscore.
        EXPECT_LT(id.section(u'_', 2).toLongLong(&ok, 16), 0x7fffffffLL);
        EXPECT_TRUE(ok);
    }
}

// The text depends on both the verdict and where the file came from: Empty and Unfinalized read
// differently for a recording but the same for an external file. A null text in the table means
// that the caller's fallback is expected.
TEST(MediaIntake, anUnusableFileIsNamedByItsVerdictAndEveryOtherFailureKeepsTheCallersText)
{
    const QString fallback
        = QStringLiteral("파일을 안전하게 저장하지 못했어요. 저장 공간을 확인하고 다시 시도해주세요.");
    const struct
    {
        MediaFileVerdict verdict;
        const char *recording;
        const char *externalFile;
    } cases[] = {
        { MediaFileVerdict::Missing, "녹음 파일을 찾지 못했어요.", "원본 파일을 찾지 못했어요." },
        { MediaFileVerdict::Empty, "녹음된 내용이 없어요. 다시 시도해주세요.",
            "파일이 비어 있거나 손상돼 열 수 없어요." },
        { MediaFileVerdict::Unfinalized, "녹음이 비정상 종료되어 파일이 손상됐어요. 이 녹음은 업로드할 수 없어요.",
            "파일이 비어 있거나 손상돼 열 수 없어요." },
        { MediaFileVerdict::Usable, nullptr, nullptr },
    };
    for (const auto &c : cases) {
        const UnusableMediaFileException error(c.verdict);
        EXPECT_EQ(error.verdict(), c.verdict);
        EXPECT_EQ(intakeFailureMessage(error, fallback, MediaIntakeKind::Recording),
            c.recording ? QString::fromUtf8(c.recording) : fallback);
        EXPECT_EQ(intakeFailureMessage(error, fallback, MediaIntakeKind::ExternalFile),
            c.externalFile ? QString::fromUtf8(c.externalFile) : fallback);
    }
    // An exception of another type carries no verdict, so its own English text must not reach the
    // user.
    const std::runtime_error storageFull("No space left on device");
    EXPECT_EQ(intakeFailureMessage(storageFull, fallback, MediaIntakeKind::Recording), fallback);
    EXPECT_EQ(intakeFailureMessage(storageFull, fallback, MediaIntakeKind::ExternalFile), fallback);
}

} // namespace
} // namespace tavoni
