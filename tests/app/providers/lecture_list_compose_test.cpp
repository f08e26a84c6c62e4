/*
 * Checks how the lecture list is put together from server cards, upload jobs of the ledger and
 * pending recordings, and how changes in those sources lead to a new list. The merge tests call
 * the composing functions directly on hand-built entries and compare the resulting cards. The
 * signal tests fire sources by hand and move a manual clock, so the 80 ms wait passes without real
 * time. The last test puts a LectureListNotifier on such a source with a scripted compose to
 * follow errors and recovery.
 */
#include "app/providers/change_signals.h"
#include "app/providers/lecture_list_compose.h"
#include "app/providers/lecture_list_filter.h"
#include "app/providers/lecture_list_provider.h"
#include "tests/doubles/manual_timers.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <stdexcept>
#include <utility>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

const time::Instant t0 = time::Instant::fromSeconds(1700000000);

/// A job of the ledger in the middle of its upload; each case changes what it is about.
MediaUploadJobEntity job(const QString &mediaJobId = QStringLiteral("J1"))
{
    MediaUploadJobEntity entry;
    entry.mediaJobId = mediaJobId;
    entry.actionRequiredReason = QStringLiteral("none");
    entry.createdAt = t0;
    entry.deletionState = QStringLiteral("none");
    entry.localPath = QStringLiteral("/media/강의.m4a");
    entry.localState = QStringLiteral("ready");
    entry.originalDurability = QStringLiteral("durable");
    entry.serverState = QStringLiteral("none");
    entry.sourceKind = QStringLiteral("pickedFile");
    entry.uploadState = QStringLiteral("uploading");
    // One chunk of four gives the progress of 0.25 that several card cases below expect.
    entry.totalChunks = 4;
    entry.uploadedChunks = 1;
    return entry;
}

// A job whose upload is complete and which carries the server's task id. That id is matched
// against the id of a server card, so T9 here pairs with a listed card T9.
MediaUploadJobEntity handedOff(const QString &taskId)
{
    MediaUploadJobEntity entry = job();
    entry.uploadState = QStringLiteral("completed");
    entry.serverTaskId = taskId;
    return entry;
}

// The attempt id pairs a server card with a job that has no task id yet, through the job's
// processingAttemptId.
Lecture serverCard(const QString &id, const QString &status, std::optional<QString> attemptId = std::nullopt)
{
    Lecture card;
    card.id = id;
    card.status = status;
    card.createdAt = t0;
    card.processingAttemptId = std::move(attemptId);
    return card;
}

/// "id status origin" of each card, in order.
QStringList shown(const QList<Lecture> &cards)
{
    QStringList lines;
    for (const Lecture &card : cards)
        lines.append(card.id + QLatin1Char(' ') + card.status + QLatin1Char(' ')
            + (card.origin == LectureCardOrigin::server ? QStringLiteral("server") : QStringLiteral("local")));
    return lines;
}

TEST(LectureListMerge, aJobShowsItsOwnCardUntilTheServerCardCanSpeakForIt)
{
    // The entry is taken by value, so each case alters its own copy.
    const auto with = [](MediaUploadJobEntity entry, auto change) {
        change(entry);
        return entry;
    };
    // At most one card may stand for the job, or the lecture would be listed twice. Which one wins
    // depends on the server's status and on the job's upload state: while the upload runs, a
    // matching S1 that is "uploading" or "failed" gives way to pending:J1, but a "queued" S1 is
    // kept. S2 matches no job and stays as it is.
    const struct
    {
        const char *name;
        QList<Lecture> server;
        MediaUploadJobEntity job;
        QStringList cards;
    } cases[] = {
        { "handed off and not yet sighted: a queued server card", {}, handedOff(QStringLiteral("T9")),
            { "T9 queued server" } },
        { "handed off and sighted but not listed: no card", {},
            with(handedOff(QStringLiteral("T9")), [](auto &e) { e.serverSightedAt = t0; }), {} },
        { "handed off and listed: the server card takes over", { serverCard("T9", "processing") },
            handedOff(QStringLiteral("T9")), { "T9 processing server" } },
        { "failed on the server before the upload completed: the local card stays",
            { serverCard("S1", "failed", "A1") },
            with(job(), [](auto &e) { e.processingAttemptId = QStringLiteral("A1"); }),
            { "pending:J1 uploading local" } },
        { "failed on the server after the upload completed: the server card", { serverCard("S1", "failed", "A1") },
            with(job(),
                [](auto &e) {
                    e.processingAttemptId = QStringLiteral("A1");
                    // The completed upload makes the difference to the case above: the same failed
                    // S1 now replaces the local card.
                    e.uploadState = QStringLiteral("completed");
                }),
            { "S1 failed server" } },
        { "canceled after the upload completed: the server card", { serverCard("S1", "canceled", "A1") },
            with(job(),
                [](auto &e) {
                    e.processingAttemptId = QStringLiteral("A1");
                    e.uploadState = QStringLiteral("completed");
                }),
            { "S1 canceled server" } },
        { "an attempt still uploading on the server: the local card replaces it",
            { serverCard("S1", "uploading", "A1"), serverCard("S2", "completed") },
            with(job(), [](auto &e) { e.processingAttemptId = QStringLiteral("A1"); }),
            { "S2 completed server", "pending:J1 uploading local" } },
        { "an attempt the server queued: the server card", { serverCard("S1", "queued", "A1") },
            with(job(), [](auto &e) { e.processingAttemptId = QStringLiteral("A1"); }), { "S1 queued server" } },
        { "a job being deleted: no card", {}, with(job(), [](auto &e) { e.deletionState = "deleteRequested"; }), {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(mergeUploadJobs(c.server, { c.job })), c.cards) << c.name;
}

TEST(LectureListMerge, aJobCardShowsWhereItsUploadStands)
{
    const auto with = [](auto change) {
        MediaUploadJobEntity entry = job();
        change(entry);
        return entry;
    };
    // A job in its last step. The chunk counts still say 1 of 4, yet the card must show a progress
    // of 1.0 because completion has started.
    const auto completing = [&with](std::int64_t failures) {
        return with([failures](auto &e) {
            e.processingAttemptId = e.presentationAttemptId = QStringLiteral("A1");
            e.completionStarted = true;
            e.uploadState = QStringLiteral("finalizing");
            e.completionServerFailures = failures;
        });
    };
    // Shown from the second server failure on; after a single failure the card carries no note.
    const QString delayNote = QStringLiteral("서버 문제로 늦어지고 있어요. 자동으로 다시 시도해요");
    const struct
    {
        const char *name;
        MediaUploadJobEntity job;
        QString status;
        double progress;
        std::optional<QString> note;
        QString sourceType;
        std::optional<qint64> pageCount;
    } cases[] = {
        { "preparing without chunks", with([](auto &e) {
             e.uploadState = QStringLiteral("preparing");
             // With a total of zero there is nothing to divide by, so the progress must be 0.0 and
             // the status stays "preparing".
             e.totalChunks = 0;
         }),
            "preparing", 0.0, {}, "upload", {} },
        { "preparing with chunks counted", with([](auto &e) {
             e.uploadState = QStringLiteral("preparing");
             e.totalChunks = 12;
             // Once chunks are counted the card reads "uploading", with 3 of 12 giving 0.25,
             // although the job itself is still preparing.
             e.uploadedChunks = 3;
         }),
            "uploading", 0.25, {}, "upload", {} },
        { "completing after one server failure", completing(1), "uploading", 1.0, {}, "upload", {} },
        { "completing after two server failures", completing(2), "uploading", 1.0, delayNote, "upload", {} },
        { "a pdf by its extension in capitals", with([](auto &e) { e.localPath = QStringLiteral("/media/노트.PDF"); }),
            "uploading", 0.25, {}, "pdf", {} },
        { "a pdf by its page count whatever the path", with([](auto &e) { e.pageCount = 3; }), "uploading", 0.25, {},
            "pdf", 3 },
        { "waiting", with([](auto &e) { e.uploadState = QStringLiteral("waiting"); }), "queued", 0.25, {}, "upload",
            {} },
        { "needing the user", with([](auto &e) { e.uploadState = QStringLiteral("actionRequired"); }),
            "pending_recording", 0.25, {}, "upload", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Lecture card = cardOfUploadJob(c.job);
        EXPECT_EQ(card.status, c.status);
        EXPECT_DOUBLE_EQ(card.progress, c.progress);
        EXPECT_EQ(card.statusNote, c.note);
        EXPECT_EQ(card.sourceType, c.sourceType);
        EXPECT_EQ(card.pageCount, c.pageCount);
        // The flag has to agree with the status; in this table only the job that needs the user
        // sets it.
        EXPECT_EQ(card.isPendingRecording, c.status == QStringLiteral("pending_recording"));
    }
}

// A lecture saved into a folder is counted there from its first card on, not only once the server lists it.
TEST(LectureListMerge, aCardIsFiledInTheFolderChosenForItsUploadUntilTheServersRowSpeaksForIt)
{
    const QString chosen = QStringLiteral("f-liberal-arts");
    const QString defaultFolder = QStringLiteral("f-default");
    // Sets the folder chosen on this side, which the card uses as long as no server row stands for
    // the job.
    const auto filedIn = [](MediaUploadJobEntity entry, std::optional<QString> folderId) {
        entry.pendingFolderId = std::move(folderId);
        return entry;
    };
    // The row's id T1 equals the task id given to handedOff(), so the row speaks for the job. Its
    // folder then counts even when it is none, as in the last case, where the chosen folder is
    // dropped.
    const auto row = [](std::optional<QString> folderId) {
        Lecture card = serverCard(QStringLiteral("T1"), QStringLiteral("queued"));
        card.folderId = std::move(folderId);
        return card;
    };
    const struct
    {
        const char *name;
        QList<Lecture> server;
        MediaUploadJobEntity job;
        // THEN
        std::optional<QString> folder;
        // How often the single card is counted in each of the two folders. A card without a folder
        // belongs to the default one, which gives 0 and 1.
        int inChosen;
        int inDefault;
    } cases[] = {
        { "uploading into the folder", {}, filedIn(job(), chosen), chosen, 1, 0 },
        { "handed over, not listed yet", {}, filedIn(handedOff(QStringLiteral("T1")), chosen), chosen, 1, 0 },
        { "handed over without a folder", {}, filedIn(handedOff(QStringLiteral("T1")), std::nullopt), std::nullopt, 0,
            1 },
        { "listed by the server in the folder", { row(chosen) }, filedIn(handedOff(QStringLiteral("T1")), chosen),
            chosen, 1, 0 },
        { "moved by the server since", { row(std::nullopt) }, filedIn(handedOff(QStringLiteral("T1")), chosen),
            std::nullopt, 0, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Lecture> cards = mergeUploadJobs(c.server, { c.job });
        // Stops the case here on a wrong size, since first() must not be called on an empty list.
        ASSERT_EQ(cards.size(), 1);
        EXPECT_EQ(cards.first().folderId, c.folder);
        // The last argument says whether the folder asked for is the default one, which also takes
        // server cards that have no folder.
        EXPECT_EQ(folderLectureCount(cards, chosen, false), c.inChosen);
        EXPECT_EQ(folderLectureCount(cards, defaultFolder, true), c.inDefault);
    }
}

TEST(LectureListMerge, aPendingRecordingAlreadyInTheLedgerGetsNoSecondCardAndTheListIsOldestFirst)
{
    // The job and the first recording share the id R1, so the recording must not add a second
    // card.
    MediaUploadJobEntity taken = job(QStringLiteral("R1"));
    // The job's createdAt is still t0, which would put it first. It is expected after R2, so the
    // start time decides: R2 at 10 s, R1 at 20 s, then S1 created at 30 s.
    taken.startedAt = t0 + 20s;
    PendingRecordingEntity same;
    same.localId = QStringLiteral("R1");
    same.startedAt = t0 + 20s;
    PendingRecordingEntity other;
    other.localId = QStringLiteral("R2");
    other.startedAt = t0 + 10s;
    Lecture newest = serverCard(QStringLiteral("S1"), QStringLiteral("completed"));
    newest.createdAt = t0 + 30s;

    const QList<Lecture> cards = composeCards({ newest }, { taken }, { same, other });

    EXPECT_EQ(shown(cards),
        QStringList({ "pending:R2 pending_recording local", "pending:R1 uploading local", "S1 completed server" }));
}

/// A source the test changes by hand.
struct HandSource
{
    // Both callbacks are empty until something subscribes through source(), and calling an empty
    // std::function throws. A test therefore has to build the subscriber before it fires a change.
    std::function<void()> changed;
    std::function<void(std::exception_ptr)> failed;

    ChangeSource source()
    {
        // The returned source captures this object, so the HandSource must still exist when the
        // subscription is made.
        return [this](QObject *, std::function<void()> onChange, std::function<void(std::exception_ptr)> onError) {
            changed = std::move(onChange);
            failed = std::move(onError);
        };
    }
};

TEST(MergedChangeSignals, aBurstOfChangesGivesOneSignalEightyMillisecondsAfterItsLastChange)
{
    async::ManualTime time;
    HandSource ledger;
    HandSource lectures;
    QList<async::Micros> signals;
    MergedChangeSignals merged(
        { lectures.source(), ledger.source() }, time.timers, [&] { signals.append(time.elapsed()); },
        [](std::exception_ptr) {});

    // Changes arrive at 0, 30 and 60 ms from two sources, and each one restarts the wait. At 139
    // ms nothing has fired; the signal comes at 60 + 80 = 140 ms.
    ledger.changed();
    time.advance(30ms);
    ledger.changed();
    time.advance(30ms);
    lectures.changed();
    time.advance(79ms);
    EXPECT_TRUE(signals.isEmpty());
    time.advance(1ms);
    EXPECT_EQ(signals, QList<async::Micros>({ 140ms }));
    // A further second shows that the earlier changes left no timer behind that would signal
    // again.
    time.advance(1s);
    EXPECT_EQ(signals.size(), 1);
}

TEST(MergedChangeSignals, failuresGoOutAtOnceAndChangesKeepSignalling)
{
    async::ManualTime time;
    HandSource working;
    // Throws while the merge is subscribing to it. The error must reach onError, and the source
    // after it must still be subscribed.
    const ChangeSource broken = [](QObject *, auto, auto) { throw std::runtime_error("열 수 없음"); };
    int signals = 0;
    QStringList errors;
    const auto onError = [&errors](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            errors.append(QString::fromUtf8(e.what()));
        }
    };
    MergedChangeSignals merged(
        { broken, working.source() }, time.timers, [&] { ++signals; }, onError);
    EXPECT_EQ(errors, QStringList({ "열 수 없음" }));

    working.changed();
    // The failure comes while a change is still waiting. It is reported without any advance of the
    // clock and must not cancel the signal due at 80 ms.
    working.failed(std::make_exception_ptr(std::runtime_error("읽기 실패")));
    EXPECT_EQ(errors, QStringList({ "열 수 없음", "읽기 실패" }));
    time.advance(80ms);
    EXPECT_EQ(signals, 1);
}

TEST(MergedChangeSignals, nothingFiresOnceTheMergeIsGone)
{
    async::ManualTime time;
    HandSource source;
    int signals = 0;
    {
        MergedChangeSignals merged(
            { source.source() }, time.timers, [&] { ++signals; }, [](std::exception_ptr) {});
        // Leaves a signal waiting at the moment the merge is destroyed, so its timer has to be
        // cancelled with it.
        source.changed();
    }
    // The source still holds the callback it was given, so this call arrives after the merge has
    // ended and must neither signal nor start a timer.
    source.changed();
    time.advance(1s);
    EXPECT_EQ(signals, 0);
    EXPECT_EQ(time.timers.pendingCount(), 0);
}

TEST(LectureList, aFailureShowsWithTheLastListAndTheNextChangeComposesAgain)
{
    async::ManualTime time;
    HandSource ledger;
    int composes = 0;
    bool failNext = false;
    // Each card's id carries the number of the compose that made it, so the shown id tells which
    // result is on display. A failing compose uses up a number too, which is why S4 follows S2
    // below. The exchange clears the flag, so one setting causes one failure.
    const LectureListNotifier::Compose compose = [&]() -> QCoro::Task<QList<Lecture>> {
        ++composes;
        if (std::exchange(failNext, false))
            throw std::runtime_error("목록을 읽지 못함");
        co_return QList<Lecture> { serverCard(QStringLiteral("S%1").arg(composes), QStringLiteral("completed")) };
    };
    // Finishes at once without suspending, so both the first compose and the one after the sync
    // are done when the constructor returns.
    const LectureListNotifier::Sync sync = []() -> QCoro::Task<void> { co_return; };
    LectureListNotifier list({ ledger.source() }, time.timers, compose, sync);
    const auto ids = [&list] {
        QStringList shownIds;
        for (const Lecture &card : list.lectures())
            shownIds.append(card.id);
        return shownIds;
    };
    // Once at the start and once after the sync.
    EXPECT_EQ(composes, 2);
    EXPECT_EQ(ids(), QStringList({ "S2" }));

    failNext = true;
    ledger.changed();
    time.advance(80ms);
    // The third compose failed: its message is shown while the result of the second stays in
    // place.
    EXPECT_EQ(list.error(), QStringLiteral("목록을 읽지 못함"));
    EXPECT_EQ(ids(), QStringList({ "S2" }));

    ledger.changed();
    time.advance(80ms);
    EXPECT_EQ(list.error(), QString());
    EXPECT_EQ(ids(), QStringList({ "S4" }));

    // Here the source itself fails, not a compose. The error shows without waiting and starts no
    // compose, so S4 stays.
    ledger.failed(std::make_exception_ptr(std::runtime_error("원장 감시 실패")));
    EXPECT_EQ(list.error(), QStringLiteral("원장 감시 실패"));
    EXPECT_EQ(ids(), QStringList({ "S4" }));
    ledger.changed();
    time.advance(80ms);
    // Two at the start, the failed one, the one that gave S4 and this last one, whose success
    // clears the source's error.
    EXPECT_EQ(composes, 5);
    EXPECT_EQ(list.error(), QString());
}

} // namespace
} // namespace tavoni
