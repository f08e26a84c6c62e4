/*
 * Runs the retry, re-upload and cancel flows of a failed or queued lecture and checks the
 * questions asked, the requests sent, the upload job left behind and the snack bar shown.
 * givenLecture() puts a task on the fake server and lists it on the device, and givenUploadedJob()
 * adds the upload job and file that belong to it. The flows take their services from a container
 * that mostly borrows the fixture's objects, so a test can read the ledger and the logs directly
 * afterwards. Many tests loop over cases on one fixture, so logs are cleared or measured from an
 * offset before each run.
 */
#include "app/views/dashboard/cards/failed_lecture_flows.h"

#include "app/core/list_parse_ledger.h"
#include "app/data/lecture_result_entity.h"
#include "app/data/local_database.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/lecture_sync.h"
#include "app/services/library/result_data_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/media_upload_job_recovery_transitions.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_ledger_queries.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/root/logout_flow.h"
#include "platform/ids/random_source.h"
#include "tests/app/data/collections_fixture.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/app/views/dashboard/shown_snack_bar.h"
#include "tests/app/views/root/signed_in_as.h"
#include "tests/support/event_loop.h"
#include "tests/support/idle_neighbours.h"
#include "tests/support/scripted_screen_dialogs.h"
#include "tests/support/served_container.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

namespace tavoni {
namespace {

using test::SignedInAs;

using namespace std::chrono_literals;
using fakebackend::Reply;
using test::AskedDialog;
using test::await;
using E = MediaUploadJobEntity;

// The titles identify which question was asked, since the dialogs are logged and not shown.
const QString retryTitle = QStringLiteral("다시 정리할까요?");
const QString reuploadTitle = QStringLiteral("다시 올릴까요?");
const QString cancelTitle = QStringLiteral("이 강의 정리를 취소할까요?");
const QString alreadyReuploading = QStringLiteral("이미 다시 올리고 있어요.");

using test::Bar;
using test::green;
using test::red;

/// The new-lecture flows a failure action falls back to, as the names of those started.
class StartedFlows final : public DashboardActions
{
public:
    // The three pick flows log their own names and all the others log "other", so a wrongly
    // started flow still shows up in the list.
    QCoro::Task<void> uploadMediaFile(DashboardScope) override { return note("media"); }
    QCoro::Task<void> addYoutubeLink(DashboardScope) override { return note("youtube"); }
    QCoro::Task<void> uploadPdf(DashboardScope) override { return note("pdf"); }
    QCoro::Task<void> openPendingRecording(Lecture, DashboardScope) override { return note("other"); }
    QCoro::Task<void> runFailureAction(Lecture, DashboardScope) override { return note("other"); }
    QCoro::Task<void> deleteRecoveredRecording(Lecture, DashboardScope) override { return note("other"); }
    QCoro::Task<void> discardFailedUpload(Lecture, DashboardScope) override { return note("other"); }
    QCoro::Task<void> cancelQueuedTask(Lecture, DashboardScope) override { return note("other"); }
    QCoro::Task<void> renameSelection(DashboardScope) override { return note("other"); }
    QCoro::Task<void> deleteSelection(DashboardScope) override { return note("other"); }
    QCoro::Task<void> moveSelection(DashboardScope) override { return note("other"); }

    QStringList started;

private:
    // A QCoro task runs at once up to its first suspension, so the name is logged on the call
    // itself, before anything awaits the task.
    QCoro::Task<void> note(const char *name)
    {
        started.append(QString::fromUtf8(name));
        co_return;
    }
};

/// The upload runner, as the users it was woken for.
class WakeLog final : public UploadCoordinatorHooks
{
public:
    QCoro::Task<void> wake(QString userId) override
    {
        woken.append(userId);
        co_return;
    }
    QCoro::Task<void> onAppForegrounded() override { co_return; }
    QCoro::Task<void> quiesce(std::optional<QString>) override { co_return; }
    QCoro::Task<void> reconcileServerAttempts(QString) override { co_return; }
    QStringList woken;
};

/// Every list sync settles the ledger last, so the settled owners are the syncs that ran to their end.
class SettledSyncs final : public UploadLedgerRepair
{
public:
    // Not logged; only the overload with an owner marks the end of a list sync.
    QCoro::Task<void> reconcileStartup() override { co_return; }
    QCoro::Task<void> reconcileStartup(QString ownerUserId) override
    {
        owners.append(ownerUserId);
        co_return;
    }
    QStringList owners;
};

/// A purge of a lecture takes its upload jobs with it, as the app's purge does.
class PurgeWithUploads final : public LectureLocalPurge
{
public:
    explicit PurgeWithUploads(MediaUploadJobDeletions &deletions)
        : m_deletions(deletions)
    {
    }
    QCoro::Task<void> purgeLectureLocalData(QString lectureId) override
    {
        // Drops the jobs that still name the lecture as their server task. A re-upload therefore
        // has to detach its job before the purge, or the job would go with the lecture.
        m_deletions.discardByServerTaskId(lectureId);
        co_return;
    }

private:
    MediaUploadJobDeletions &m_deletions;
};

// The failed-lecture flows of a dashboard whose questions are answered from a script, over the real lecture
// repository, result cache and upload ledger in a fresh data root, against the fake library on 127.0.0.1 signed
// in as the demo account. The fallback flows, the upload runner and the ledger repair of a list sync are recorded.
class FailedLectureFlowsTest : public test::LocalDatabaseTest
{
public:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        // The session, the tasks on the server and the jobs in the ledger all share this user id.
        session.userId = QString::fromStdString(server.user);
        state::Overrides overrides;
        overrides.with(lectureRepositoryProvider,
            [this](state::Ref &) { return new LectureRepository(*server.api, parseLedger, purge); });
        // Lent and not handed over, so the tests can inspect the same objects the flows work on.
        lend<SessionExit>(overrides, sessionExitProvider, &session);
        lend<UploadLedgerQueries>(overrides, uploadLedgerQueriesProvider, &ledger);
        lend<MediaUploadJobRecoveryTransitions>(overrides, mediaUploadJobRecoveryTransitionsProvider, &transitions);
        lend<UploadCoordinatorHooks>(overrides, uploadCoordinatorProvider, &coordinator);
        overrides.with(resultDataServiceProvider, [this](state::Ref &ref) {
            return new state::Service<ResultDataService>(std::make_unique<ResultDataService>(
                *ref.watch(lectureRepositoryProvider), *server.api, parseLedger, standIns));
        });
        // The list sync wakes its own runner, so the flows' wake stays apart.
        overrides.with(lectureLibrarySyncProvider, [this](state::Ref &ref) {
            // The fixture's syncs goes in as the ledger repair, which is how waitForSyncs() learns
            // that a sync has ended.
            return new state::Service<LectureLibrarySync>(std::make_unique<LectureLibrarySync>(
                *ref.watch(lectureRepositoryProvider), standIns.uploads, syncs, standIns));
        });
        run = std::make_unique<test::ServedContainer>(std::move(overrides));
        flows = std::make_unique<FailedLectureFlows>(&run->container, starts);
        // Stands for the dashboard's lifetime. It is a child of the container's screen, so a test
        // can delete it alone while the container and the dialogs live on.
        screen = new QObject(run->screen);
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run->screen);
        QObject::connect(host(), &SnackBarHost::barChanged, run->screen, [this] {
            // The signal also comes when a bar is hidden, so only visible bars are logged.
            if (host()->visible())
                bars.append({ host()->kind(), host()->message(), host()->actionLabel() });
        });
    }

    void TearDown() override
    {
        // host() reads from the container, so this has to come before run is reset.
        host()->hideCurrent();
        // The flows point at the container and the dialogs were built over its screen, so both go
        // before it does.
        flows.reset();
        dialogs.reset();
        run.reset();
        LocalDatabaseTest::TearDown();
    }

    // Registers an object the caller keeps owning. The provider holds a bare pointer, so the
    // object has to outlive the container.
    template<class T>
    static void lend(state::Overrides &overrides, const state::ServiceProvider<T> &provider, T *object)
    {
        overrides.with(provider, [object](state::Ref &) { return state::Service<T>::borrowing(object); });
    }

    SnackBarHost *host() { return run->container.read(snackBarHostProvider); }
    LectureRepository *lectures() { return run->container.read(lectureRepositoryProvider); }

    // Takes the screen and dialogs as they are at the time of the call, so a test that replaces
    // the screen must ask for a new scope.
    DashboardScope scope()
    {
        DashboardScope scope;
        scope.lifetime = screen;
        scope.dialogs = dialogs.get();
        return scope;
    }

    /// A lecture of the server the device has listed; the server id of it.
    Lecture givenLecture(const char *status, std::optional<std::string> failureAction,
        const char *sourceType = "upload", const char *title = "세포 분열")
    {
        fakebackend::FakeTask task;
        task.title = title;
        task.status = status;
        task.createdAt = "2026-01-05T10:00:00Z";
        task.sourceType = sourceType;
        task.failureAction = std::move(failureAction);
        const QString id = QString::fromStdString(server.library.addTask(server.user, task));
        // Refreshing after the task was added makes the repository list it, so the flows work on a
        // lecture the device already has.
        async::Future<QList<Lecture>> listed = lectures()->refreshFromServer();
        for (const Lecture &each : await(answerOf(listed))) {
            if (each.id == id)
                return each;
        }
        // gtest's fatal assertions need a void function, so this one records a failure and returns
        // an empty lecture.
        ADD_FAILURE() << "not listed: " << id.toStdString();
        return {};
    }

    // Wraps the future in a task, the form that await() is given elsewhere in these tests.
    static QCoro::Task<QList<Lecture>> answerOf(async::Future<QList<Lecture>> refresh) { co_return co_await refresh; }

    /// The upload job that sent `taskId`, with its file in place, changed by `change` and stored.
    E givenUploadedJob(const QString &taskId, const std::function<void(E &)> &change = {})
    {
        const QString path = dir.filePath(QStringLiteral("media_") + taskId + QStringLiteral(".m4a"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really audio");
        file.close();
        E job;
        job.mediaJobId = QStringLiteral("media_") + taskId;
        job.ownerUserId = session.userId;
        job.sourceKind = QStringLiteral("fileImport");
        job.localState = QStringLiteral("available");
        // By default the upload itself went through and the processing on the server failed, so
        // the file on the device can be sent again.
        job.uploadState = QStringLiteral("completed");
        job.serverState = QStringLiteral("failed");
        job.serverTaskId = taskId;
        job.processingAttemptId = QStringLiteral("pa_1");
        job.originalDurability = QStringLiteral("devicePersistent");
        job.actionRequiredReason = QStringLiteral("none");
        job.deletionState = QStringLiteral("none");
        job.localPath = path;
        job.createdAt = clock.now() - 1h;
        // The length of the text written above: "not really audio" is 16 bytes.
        job.fileSizeBytes = 16;
        // Runs last before storing, so a case can override any default, the path included. An
        // empty function is skipped.
        if (change)
            change(job);
        return stored(job);
    }

    // The whole job as a row, so one comparison shows that no field changed.
    static std::vector<db::Value> fieldsOf(const E &job) { return E::schema().toRow(job); }

    std::optional<E> jobOf(const E &job) const { return ledger.getByMediaJobId(job.mediaJobId.value()); }

    // Covers every question since the fixture was set up, so looping tests skip the earlier ones
    // with mid().
    QStringList titlesAsked() const
    {
        QStringList titles;
        for (const AskedDialog &asked : dialogs->asked())
            titles.append(asked.title);
        return titles;
    }

    // Counts requests to the task's own path plus the tail; without a tail it counts those to the
    // task itself.
    std::size_t sent(const char *method, const QString &lectureId, const char *tail = "") const
    {
        return server.backend.requestsTo(method, "/api/v1/tasks/" + lectureId.toStdString() + std::string(tail)).size();
    }

    /// Lets the list syncs the flow asked for run to their end.
    void waitForSyncs(int count)
    {
        // Waits for at least this many, and the comparison below then rejects any extra. With a
        // count of 0 the wait ends at once, so it catches just the syncs that have already
        // finished.
        EXPECT_TRUE(test::spinUntil([&] { return syncs.owners.size() >= count; }));
        EXPECT_EQ(syncs.owners, QStringList(count, session.userId));
    }

    test::SignedInLibrary server;
    ListParseLedger parseLedger;
    time::SystemClock clock;
    ids::SystemRandomSource random;
    UploadAccountScope uploadScope;
    // The objects from here on take references to earlier ones, so the order of these declarations
    // has to stay.
    AudioAssetStore assets { clock, random, dataRoot() };
    UploadFolders folders { assets };
    MediaUploadJobDeletions deletions { clock, assets, folders };
    MediaUploadJobRecoveryTransitions transitions { clock, random, uploadScope, assets };
    UploadLedgerQueries ledger;
    PurgeWithUploads purge { deletions };
    test::IdleNeighbours standIns;
    SignedInAs session;
    WakeLog coordinator;
    SettledSyncs syncs;
    StartedFlows starts;
    std::unique_ptr<test::ServedContainer> run;
    std::unique_ptr<FailedLectureFlows> flows;
    // Owned by its parent, the container's screen. A test that deletes it sets it to null as well.
    QObject *screen = nullptr;
    std::unique_ptr<test::ScriptedScreenDialogs> dialogs;
    QList<Bar> bars;
};

TEST_F(FailedLectureFlowsTest, theFailureActionChoosesTheFlowTheServerProposes)
{
    // The proposed action picks the flow, and a re-upload also looks at the source and the
    // device's copy. A video link starts the link flow even with a copy there, while an upload
    // with a copy is asked about first. No action is handled like a retry, except that declining
    // it runs one list sync. An unknown action does nothing.
    const struct
    {
        const char *name;
        std::optional<std::string> action;
        const char *sourceType;
        bool deviceCopy;
        bool confirmed;
        QStringList asked;
        QStringList started;
        std::size_t retries;
        int syncs;
    } cases[] = {
        { "retry", "retry", "upload", true, true, { retryTitle }, {}, 1, 0 },
        { "re-upload of a video link", "reupload", "youtube", true, true, {}, { "youtube" }, 0, 0 },
        { "re-upload with the device's copy, not confirmed", "reupload", "upload", true, false, { reuploadTitle }, {},
            0, 0 },
        { "re-upload without a copy", "reupload", "upload", false, true, {}, { "media" }, 0, 0 },
        { "re-upload of a book without a copy", "reupload", "pdf", false, true, {}, { "pdf" }, 0, 0 },
        { "no action, not confirmed", std::nullopt, "upload", true, false, { retryTitle }, {}, 0, 1 },
        { "an action this build does not know", "contact", "upload", true, true, {}, {}, 0, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Lecture lecture = givenLecture("failed", c.action, c.sourceType);
        const std::optional<E> job = c.deviceCopy ? std::optional<E>(givenUploadedJob(lecture.id)) : std::optional<E>();
        // An answer is scripted only where the case expects a question.
        if (!c.asked.isEmpty())
            dialogs->confirmNext(c.confirmed);
        starts.started.clear();
        syncs.owners.clear();
        // The dialog log is not cleared between cases, so the questions of this case start at this
        // offset.
        const int askedBefore = dialogs->asked().size();

        await(flows->runFailureAction(lecture, scope()));
        waitForSyncs(c.syncs);

        EXPECT_EQ(titlesAsked().mid(askedBefore), c.asked);
        EXPECT_EQ(starts.started, c.started);
        EXPECT_EQ(sent("POST", lecture.id, "/retry"), c.retries);
        if (job) {
            // No case here goes as far as sending the copy again, so the job still names its
            // lecture.
            EXPECT_EQ(jobOf(*job)->serverTaskId, lecture.id);
        }
        // Takes the bar away so that it does not carry over into the next case.
        host()->hideCurrent();
    }
}

TEST_F(FailedLectureFlowsTest, theQuestionsNameTheLectureAndTheirConfirmingButton)
{
    const Lecture failed = givenLecture("failed", "retry", "upload", "미적분 1강");
    const Lecture reupload = givenLecture("failed", "reupload", "upload", "미적분 2강");
    const Lecture queued = givenLecture("queued", std::nullopt, "upload", "미적분 3강");
    // Without a copy on the device the re-upload would go straight to the file pick and ask
    // nothing.
    givenUploadedJob(reupload.id);

    await(flows->runFailureAction(failed, scope()));
    await(flows->runFailureAction(reupload, scope()));
    await(flows->cancelQueuedTask(queued, scope()));

    // Fatal, because the loop below indexes the first three questions.
    ASSERT_EQ(dialogs->asked().size(), 3);
    // In the order the flows ran. The first two bodies quote the lecture's title, while the cancel
    // question has no body.
    const struct
    {
        QString title;
        QString body;
        QString confirmLabel;
    } expected[] = {
        { retryTitle, QStringLiteral("'미적분 1강'을(를) 다시 정리해요."), QStringLiteral("다시 정리") },
        { reuploadTitle, QStringLiteral("'미적분 2강'을(를) 다시 올려요."), QStringLiteral("다시 올리기") },
        { cancelTitle, QString(), QStringLiteral("확인") },
    };
    for (int i = 0; i < 3; ++i) {
        const AskedDialog &asked = dialogs->asked()[i];
        EXPECT_EQ(asked.kind, AskedDialog::Kind::confirm);
        EXPECT_EQ(asked.title, expected[i].title);
        EXPECT_EQ(asked.body, expected[i].body);
        EXPECT_EQ(asked.confirmLabel, expected[i].confirmLabel);
    }
    // None of the three questions was confirmed, so no outcome is reported.
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(FailedLectureFlowsTest, aRetryReportsItsOutcomeAndSendsARefusalForWantOfConsentToTheConsentPrompt)
{
    // The bar depends on the refusal. The consent code gets a fixed text and an agree button in
    // place of the server's message, another code shows the server's own sentence, and an empty
    // message falls back to a general one.
    const struct
    {
        const char *name;
        // Left empty, the fake library answers the retry itself and accepts it.
        std::optional<Reply> reply;
        Bar bar;
    } cases[] = {
        { "accepted", std::nullopt, green("다시 정리를 시작했어요.") },
        { "refused for want of consent",
            Reply::json(403, R"({"error":"AI_CONSENT_REQUIRED","message":"AI 처리에 동의해 주세요"})"),
            red("AI 처리 동의가 필요해요", "동의하기") },
        { "refused with the server's sentence", Reply::json(409, R"({"error":"X","message":"지금은 할 수 없어요"})"),
            red("지금은 할 수 없어요") },
        { "refused without a sentence", Reply::json(500, R"({"error":"INTERNAL","message":""})"),
            red("다시 정리하지 못했어요. 잠시 후 다시 시도해주세요.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Lecture lecture = givenLecture("failed", "retry");
        // Tied to this lecture's path, and each case makes a new lecture, so no reply leaks into
        // the next case.
        if (c.reply)
            server.backend.on("POST", "/api/v1/tasks/" + lecture.id.toStdString() + "/retry", *c.reply);
        dialogs->confirmNext(true);
        bars.clear();

        await(flows->runFailureAction(lecture, scope()));

        // One request whatever the answer: a refusal is reported and not sent again.
        EXPECT_EQ(sent("POST", lecture.id, "/retry"), 1u);
        ASSERT_EQ(bars.size(), 1);
        EXPECT_EQ(bars.first(), c.bar);
        host()->hideCurrent();
    }
}

TEST_F(FailedLectureFlowsTest, aReuploadOfAJobARunHoldsSaysSoWithoutAsking)
{
    const Lecture lecture = givenLecture("failed", "reupload");
    // The lease runs for another hour under another owner, so the job counts as being uploaded
    // right now.
    const E job = givenUploadedJob(lecture.id, [&](E &job) {
        job.uploadState = QStringLiteral("uploading");
        job.leaseOwner = QStringLiteral("coordinator_1");
        job.leaseExpiresAt = clock.now() + 1h;
    });

    await(flows->runFailureAction(lecture, scope()));

    EXPECT_TRUE(dialogs->asked().isEmpty());
    EXPECT_TRUE(starts.started.isEmpty());
    EXPECT_EQ(bars, QList<Bar>({ green("이미 다시 올리고 있어요.") }));
    // The job keeps its lease and state untouched, and the lecture stays on the server.
    EXPECT_EQ(fieldsOf(*jobOf(job)), fieldsOf(job));
    EXPECT_TRUE(server.library.task(server.user, lecture.id.toStdString()));
}

// A confirmed re-upload reuses the stored job and removes the failed lecture in two steps, to the
// trash and then the purge. Either step may be refused without stopping the upload.
TEST_F(FailedLectureFlowsTest, aReuploadKeepsTheJobsFileAndTheJobNoLongerNamesThePurgedTask)
{
    const struct
    {
        const char *name;
        // The route of the DELETE that answers 500; empty when both steps go through.
        std::optional<std::string> failingStep;
        bool taskGone;
    } cases[] = {
        { "the failed lecture purged", std::nullopt, true },
        { "its move to the trash refused", "/api/v1/tasks/:taskId", false },
        { "its purge refused", "/api/v1/tasks/:taskId/purge", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Lecture lecture = givenLecture("failed", "reupload");
        const E job = givenUploadedJob(lecture.id);
        if (c.failingStep)
            server.library.failNext("DELETE", *c.failingStep, 500);
        dialogs->confirmNext(true);
        bars.clear();
        coordinator.woken.clear();
        syncs.owners.clear();

        await(flows->runFailureAction(lecture, scope()));
        // One list sync ends in every case, including those where the server refused a step.
        waitForSyncs(1);

        const std::optional<E> after = jobOf(job);
        ASSERT_TRUE(after);
        // The link to the old task is gone, which is why the job survives a purge that discards
        // jobs by their task id.
        EXPECT_EQ(after->serverTaskId, std::nullopt);
        // Back in the queue for the runner, with the old attempt pa_1 dropped and the same file
        // still in place.
        EXPECT_EQ(after->uploadState.value(), QStringLiteral("waiting"));
        EXPECT_EQ(after->deletionState.value(), QStringLiteral("none"));
        EXPECT_EQ(after->processingAttemptId, std::nullopt);
        EXPECT_EQ(after->localPath.value(), job.localPath.value());
        EXPECT_TRUE(QFile::exists(job.localPath.value()));
        EXPECT_EQ(server.library.task(server.user, lecture.id.toStdString()).has_value(), !c.taskGone);
        // Woken exactly once by the flow; the wake of the list sync goes to a runner of its own
        // and does not appear here.
        EXPECT_EQ(coordinator.woken, QStringList { session.userId });
        EXPECT_TRUE(starts.started.isEmpty());
        // The same bar in all three cases: a lecture that could not be removed is not reported as
        // a failed upload.
        EXPECT_EQ(bars, QList<Bar>({ green("다시 올리고 있어요.") }));
        host()->hideCurrent();
    }
}

// A job exists in each case but its copy can't be used, so the flow opens the pick without asking
// and leaves the job and the lecture as they were.
TEST_F(FailedLectureFlowsTest, aFailedUploadWithoutAUsableCopyOpensThePickOfItsKind)
{
    const struct
    {
        const char *name;
        const char *sourceType;
        std::function<void(E &)> change;
        bool removeFile;
        // Follows from the source type: upload opens the media pick and pdf the book pick.
        const char *started;
    } cases[] = {
        { "the file deleted from disk", "upload", {}, true, "media" },
        { "the book's file deleted from disk", "pdf", {}, true, "pdf" },
        { "no path", "upload", [](E &job) { job.localPath = QString(); }, false, "media" },
        { "the job being deleted", "upload", [](E &job) { job.deletionState = QStringLiteral("deleteRequested"); },
            false, "media" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Lecture lecture = givenLecture("failed", "reupload", c.sourceType);
        const E job = givenUploadedJob(lecture.id, c.change);
        // Removed after the job was stored, so the ledger still names a path where no file is
        // left.
        if (c.removeFile)
            ASSERT_TRUE(QFile::remove(job.localPath.value()));
        starts.started.clear();

        await(flows->runFailureAction(lecture, scope()));

        EXPECT_TRUE(dialogs->asked().isEmpty());
        EXPECT_EQ(starts.started, QStringList { c.started });
        // The unusable job is neither repaired nor dropped by the flow.
        EXPECT_EQ(fieldsOf(*jobOf(job)), fieldsOf(job));
        EXPECT_TRUE(server.library.task(server.user, lecture.id.toStdString()));
        EXPECT_TRUE(bars.isEmpty());
    }
}

TEST_F(FailedLectureFlowsTest, aConfirmedReuploadGoesOnWhenTheDashboardClosedMeanwhileAndShowsNothing)
{
    const Lecture lecture = givenLecture("failed", "reupload");
    const E job = givenUploadedJob(lecture.id);
    dialogs->confirmNext(true);
    // The dashboard goes away while the question is open, and the scripted yes arrives after that.
    dialogs->setWhenAsked([this](const AskedDialog &) {
        delete screen;
        screen = nullptr;
    });

    await(flows->runFailureAction(lecture, scope()));

    // The job is detached, queued and handed to the runner even so, because the user had agreed.
    // Only the bar is left out, as there is no dashboard to show it on.
    EXPECT_EQ(jobOf(job)->serverTaskId, std::nullopt);
    EXPECT_EQ(jobOf(job)->uploadState.value(), QStringLiteral("waiting"));
    EXPECT_EQ(coordinator.woken, QStringList { session.userId });
    EXPECT_TRUE(starts.started.isEmpty());
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(FailedLectureFlowsTest, aCancelOfAQueuedLectureReportsItsOutcome)
{
    // A refusal because processing has started gets its own text and one list sync, since the
    // device's view of the lecture is out of date. The other refusals show the server's sentence,
    // or a general one if it is missing, and run no sync.
    const struct
    {
        const char *name;
        bool confirmed;
        std::optional<Reply> reply;
        std::size_t cancels;
        // Empty when no bar at all may appear.
        std::optional<Bar> bar;
        bool resultCleared;
        int syncs;
    } cases[] = {
        { "cancelled", true, std::nullopt, 1, green("강의 정리를 취소했어요."), true, 0 },
        { "not confirmed", false, std::nullopt, 0, std::nullopt, false, 0 },
        { "refused as processing started", true,
            Reply::json(400, R"({"error":"TASK_NOT_CANCELABLE","message":"이미 시작됐어요"})"), 1,
            red("이미 처리가 시작돼 취소할 수 없어요"), false, 1 },
        { "refused with the server's sentence", true, Reply::json(409, R"({"error":"X","message":"잠시만요"})"), 1,
            red("잠시만요"), false, 0 },
        { "refused without a sentence", true, Reply::json(503, R"({"error":"DOWN"})"), 1,
            red("취소하지 못했어요. 잠시 후 다시 시도해주세요."), false, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Lecture lecture = givenLecture("queued", std::nullopt);
        // A cached result for the queued lecture, so the test can see that a cancel clears it and
        // a refusal keeps it.
        stored(test::result(lecture.id));
        if (c.reply)
            server.backend.on("POST", "/api/v1/tasks/" + lecture.id.toStdString() + "/cancel", *c.reply);
        dialogs->confirmNext(c.confirmed);
        bars.clear();
        syncs.owners.clear();

        await(flows->cancelQueuedTask(lecture, scope()));
        waitForSyncs(c.syncs);

        EXPECT_EQ(sent("POST", lecture.id, "/cancel"), c.cancels);
        EXPECT_EQ(bars, c.bar ? QList<Bar> { *c.bar } : QList<Bar> {});
        EXPECT_EQ(lectures()->results().getLectureResult(lecture.id).has_value(), !c.resultCleared);
        // The lecture leaves the device only when a cancel was sent and no refusal was scripted.
        // For "cancelled" that is 1 request and no reply, so it is gone; for "not confirmed" it is
        // 0 requests, so it stays.
        EXPECT_EQ(lectures()->getByServerId(lecture.id).has_value(), !c.cancels || c.reply.has_value());
        host()->hideCurrent();
    }
}

// Unlike a confirmed re-upload, a retry or cancel confirmed after the dashboard has closed is
// dropped before any request.
TEST_F(FailedLectureFlowsTest, aDashboardClosedWhileAskingSendsNothing)
{
    const Lecture failed = givenLecture("failed", "retry");
    const Lecture queued = givenLecture("queued", std::nullopt);
    const struct
    {
        const char *name;
        // Takes the scope as an argument, so each flow gets the screen made for its own round of
        // the loop.
        std::function<QCoro::Task<void>(DashboardScope)> flow;
        QString asked;
        QString lectureId;
        const char *request;
    } cases[] = {
        { "retry", [&](DashboardScope s) { return flows->runFailureAction(failed, s); }, retryTitle, failed.id,
            "/retry" },
        { "cancel", [&](DashboardScope s) { return flows->cancelQueuedTask(queued, s); }, cancelTitle, queued.id,
            "/cancel" },
    };
    // Set once for both cases; each question deletes the screen of its round.
    dialogs->setWhenAsked([this](const AskedDialog &) {
        delete screen;
        screen = nullptr;
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round's question deleted the screen, so each round needs a new one before
        // scope() is called.
        screen = new QObject(run->screen);
        dialogs->confirmNext(true);
        const int askedBefore = dialogs->asked().size();

        await(c.flow(scope()));

        // Shows that the flow did get as far as asking, so the missing request below comes from
        // the closed dashboard and not from an early return.
        EXPECT_EQ(titlesAsked().mid(askedBefore), QStringList { c.asked });
        EXPECT_EQ(sent("POST", c.lectureId, c.request), 0u);
        EXPECT_TRUE(bars.isEmpty());
    }
}

} // namespace
} // namespace tavoni
