/*
 * Runs whole uploads through an UploadNotifier whose transfer is answered by the test. A start
 * without a job id reaches send, which reports progress, queues a promise in replies and waits;
 * the test then sets a value or an exception, or cancels, and awaits the started task so that the
 * notifier can finish. A start with a job id wakes the coordinator and sends nothing itself.
 * Results are read from the notifier's state, the files on disk, the lecture store's saved list,
 * the removed pending ids and the coordinator's journal.
 */
#include "app/services/audio/audio_storage.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_cancellation.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_failure_decision.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_notifier.h"
#include "platform/ids/random_source.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_neighbours.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <stdexcept>

namespace tavoni {
namespace {

// Expected when the answer is not committed, or is committed but names no task.
const QString kNotConfirmed = QStringLiteral("서버가 파일 인계를 아직 확정하지 못했어요. 잠시 후 자동으로 확인할게요.");
// Expected when the answer is committed and names a task, but its status is finalizing or failed.
const QString kHandoverFailed
    = QStringLiteral("업로드가 완료됐지만 정리 준비에 실패했어요. 잠시 후 강의 목록을 확인해 주세요.");
// The fallback sentence. It covers errors that are no request failure, a 400 without a usable
// message, a 422 even with a message, and a bad certificate.
const QString kGeneric = QStringLiteral("업로드 중 오류가 발생했어요. 잠시 후 다시 시도해 주세요.");
// A 413 shows this sentence even when the body carries a message of its own.
const QString kTooLarge = QStringLiteral("파일이 너무 커요. 최대 500MB까지 업로드할 수 있어요.");

// Builds the failure for an HTTP status. The default body is an invalid QVariant, which stands for
// an answer without a message.
http::RequestFailure serverFailure(int status, QVariant body = {})
{
    return http::RequestFailure(http::RequestFailure::Kind::BadResponse, QStringLiteral("HTTP %1").arg(status),
        http::Response { .status = status, .body = std::move(body), .headers = {} });
}

// The default status, processing, counts as a finished hand-over. Tests pass finalizing or failed
// to get an answer that is committed and yet ends in an error.
UploadOutcome committed(const QString &taskId, const QString &status = QStringLiteral("processing"))
{
    return { .taskId = taskId, .status = status, .committed = true };
}

/// The lecture audio store: keeps, refuses or fails as told, and remembers what it was given.
class ScriptedAudioStorage final : public AudioStorage
{
public:
    // Refusing means save returns false, failing means it throws. The notifier has to treat both
    // as audio that was not kept.
    enum class Answer { keeps, refuses, fails };

    // The overrides from here to deleteAudio finish at once with empty results; save is the one
    // these tests script.
    QCoro::Task<void> clearUserData(std::optional<QString>, QSet<QString>) override { co_return; }
    QCoro::Task<void> purgeLecture(QString) override { co_return; }
    QCoro::Task<QSet<QString>> protectedPaths() override { co_return QSet<QString>(); }
    QCoro::Task<QString> fileForSave(QString, QString) override { co_return QString(); }
    QCoro::Task<std::optional<QString>> resolve(QString) override { co_return std::nullopt; }
    QCoro::Task<std::int64_t> deleteAudio(QString) override { co_return 0; }
    QCoro::Task<bool> save(QString sourcePath, QString serverTaskId) override
    {
        // Recorded before the answer is chosen, so refused and failed attempts are listed too.
        // Saving /a/rec_1.m4a for task-9 adds rec_1.m4a>task-9.
        saved.append(QFileInfo(sourcePath).fileName() + u'>' + serverTaskId);
        // Thrown inside a coroutine, so the error reaches the caller when it awaits the task, as a
        // failing asynchronous save would.
        if (answer == Answer::fails)
            throw std::runtime_error("disk full");
        co_return answer == Answer::keeps;
    }

    Answer answer = Answer::keeps;
    QStringList saved;
};

// The notifier over the real upload folders and diagnostics in a fresh data root, a journaling coordinator, a lecture
// store that answers as told and a transfer the test scripts: each call reports half the file sent, then waits for
// the test's answer, or fails as cancelled once its token is cancelled.
class UploadNotifierTest : public test::UploadLedgerTest
{
protected:
    // The base fixture is set up before the account is activated. The id is the one sessionUserId
    // gives the notifier, so the account scope and the session agree on the user.
    void SetUp() override
    {
        UploadLedgerTest::SetUp();
        scope.activate(QStringLiteral("u1"));
    }

    void TearDown() override
    {
        // The notifier does not wait for its diagnostic events; they must be written before the store goes.
        test::await(diagnostics.readRecentEventsForTest());
        UploadLedgerTest::TearDown();
    }

    // Stands in for the real transfer. The request is taken by value because the coroutine
    // suspends until the test answers, and a reference could dangle by then.
    QCoro::Task<UploadOutcome> send(UploadFileRequest request)
    {
        // The stored copy keeps the progress callback and the cancel token, so a test can still
        // use them after the upload has been cancelled.
        requests.push_back(request);
        // Reported before the promise is queued. startLegacy waits for the queue to grow, so by
        // the time it returns the notifier has already been told 0.5.
        if (request.onProgress)
            request.onProgress(
                { .phase = UploadPhase::uploading, .fraction = 0.5, .uploadedChunks = 1, .totalChunks = 2 });
        // Copies of the promise share one result: the test completes the copy in replies, the
        // cancel callback completes its own, and both end the same wait below.
        async::Promise<UploadOutcome> reply;
        replies.push_back(reply);
        // Declared outside the if so that the registration lives as long as the coroutine waits,
        // not just until the end of that statement.
        async::CancelRegistration stop;
        if (request.cancel)
            stop = request.cancel->onCancel([reply, token = *request.cancel]() mutable {
                reply.setException(std::make_exception_ptr(cancelledUploadRequest(token.reason())));
            });
        const async::Future<UploadOutcome> answer = reply.future();
        co_return co_await answer;
    }

    /// A file of an older recording in the app's recordings folder (or anywhere else).
    QString givenRecording(const QString &name, const QString &folder = {})
    {
        // An empty folder means the recordings folder, which is one of the app's own; passing a
        // temporary directory gives a file the notifier must not delete.
        const QString path = (folder.isEmpty() ? folders.recordingsDir() : folder) + u'/' + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is not empty, and QFile closes it on leaving the function, so the bytes are on
        // disk when the caller gets the path.
        file.write("audio");
        return path;
    }

    /// Starts an in-memory upload of `file` and lets it reach the transfer.
    QCoro::Task<void> startLegacy(const QString &file, const QString &pendingId, bool isRecording = true)
    {
        // Counted before the start, so the wait notices the new transfer even when earlier uploads
        // of the same test have left their promises in the list.
        const size_t before = replies.size();
        QCoro::Task<void> started
            = notifier.startUpload(file, QStringLiteral("녹음"), std::nullopt, isRecording, pendingId);
        // A non-fatal check, since ASSERT_TRUE needs a function that returns void. After a
        // time-out the caller goes on without a new promise, and replies.back() is then an older
        // one or does not exist.
        EXPECT_TRUE(test::spinUntil([&] { return replies.size() > before; }, std::chrono::seconds(2)));
        return started;
    }

    /// Answers the newest transfer and waits for the upload to end.
    void answer(QCoro::Task<void> started, const UploadOutcome &serverAnswer)
    {
        // The newest promise belongs to the given task as long as no other transfer has begun
        // since. Starts with a job id add none, so they may come in between.
        replies.back().setValue(serverAnswer);
        test::await(std::move(started));
    }
    // Returns the event names in the order the diagnostics give them, which the tests compare as a
    // sequence.
    QStringList eventNames()
    {
        QStringList names;
        for (const QJsonObject &event : test::await(diagnostics.readRecentEventsForTest()))
            names.append(event.value(QStringLiteral("event_name")).toString());
        return names;
    }

    // The services are declared in the order they depend on each other. The notifier comes last
    // because it refers to the members above it; it is therefore built after them and destroyed
    // before them.
    ids::SystemRandomSource random;
    UploadAccountScope scope;
    AudioAssetStore assets { clock, random, dataRoot() };
    UploadFolders folders { assets };
    UploadDiagnosticService diagnostics { preferences, scope, clock, [] {} };
    test::NeighbourJournal journal;
    test::RecordingUploads coordinator { journal };
    ScriptedAudioStorage audio;
    // Grows together with replies, one entry in each for every transfer, so the last request and
    // the last promise belong to the same upload.
    std::vector<UploadFileRequest> requests;
    std::vector<async::Promise<UploadOutcome>> replies;
    QStringList removedPendingRecordings;
    // The transfer and the removal callback capture the fixture, so what the notifier does can be
    // read from requests, replies and removedPendingRecordings.
    UploadNotifier notifier { { .coordinator = coordinator,
        .transfer = [this](UploadFileRequest request) { return send(std::move(request)); },
        .audio = audio,
        .folders = folders,
        .diagnostics = diagnostics,
        .sessionUserId = [] { return std::optional<QString>(QStringLiteral("u1")); },
        .removePendingRecording = [this](const QString &localId) { removedPendingRecordings.append(localId); } } };
};

TEST_F(UploadNotifierTest, anOlderRecordingIsSentInMemoryAndOnceKeptLeavesTheRecordingsFolder)
{
    const QString file = givenRecording(QStringLiteral("rec_1.m4a"));
    QCoro::Task<void> started = startLegacy(file, QStringLiteral("p1"));
    // The upload is now waiting inside send, and the state shows the one report made so far, a
    // fraction of 0.5.
    ASSERT_TRUE(notifier.state());
    EXPECT_EQ(notifier.state()->phase, UploadPhase::uploading);
    EXPECT_EQ(notifier.state()->progress, 0.5);
    EXPECT_EQ(requests.back().filePath, file);
    EXPECT_TRUE(requests.back().isRecording);
    EXPECT_FALSE(requests.back().folderId);

    answer(std::move(started), committed(QStringLiteral("task-9")));

    ASSERT_TRUE(notifier.state());
    EXPECT_EQ(notifier.state()->phase, UploadPhase::done);
    EXPECT_EQ(notifier.state()->taskId, QStringLiteral("task-9"));
    EXPECT_FALSE(notifier.state()->message);
    // The save is checked by file name and task, and the source file must be gone afterwards: it
    // may be deleted because the store said it kept the audio.
    EXPECT_EQ(audio.saved, QStringList({ QStringLiteral("rec_1.m4a>task-9") }));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(removedPendingRecordings, QStringList({ QStringLiteral("p1") }));
    EXPECT_EQ(
        eventNames(), QStringList({ QStringLiteral("upload_legacy_path_taken"), QStringLiteral("upload_completed") }));
    // An upload sent in memory does not involve the coordinator, so nothing was journaled.
    EXPECT_TRUE(journal.entries.isEmpty());
}

// The uploaded file is the only copy until the lecture store holds its audio, and the notifier deletes nothing
// outside the app's own folders, whatever path it was handed or the answer names. A recording whose audio was not
// kept stays listed: without its sidecar the sweep of old recordings would delete the only local copy.
TEST_F(UploadNotifierTest, theUploadedFileAndItsListingGoOnlyWhenItsAudioWasKeptAndOnlyFromTheAppsOwnFolders)
{
    QTemporaryDir elsewhere;
    // The file and its listing have separate expectations because they follow different rules: the
    // listing depends on whether the audio was kept, the file also on where it lies.
    const struct Case
    {
        const char *name;
        ScriptedAudioStorage::Answer answer;
        bool outsideOwnFolders;
        bool fileStays;
        bool staysListed;
    } cases[] = {
        { "kept", ScriptedAudioStorage::Answer::keeps, false, false, false },
        { "refused", ScriptedAudioStorage::Answer::refuses, false, true, true },
        { "save failed", ScriptedAudioStorage::Answer::fails, false, true, true },
        { "kept, outside the app's folders", ScriptedAudioStorage::Answer::keeps, true, true, false },
    };
    // The cases share one notifier and one store, so the scripted answer and the list of removed
    // ids are set anew each time round.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        audio.answer = c.answer;
        removedPendingRecordings.clear();
        // The loop variable is a reference into the array, so subtracting the array's start gives
        // the case's index and the files are rec_0.m4a to rec_3.m4a. With a copy the subtraction
        // would be meaningless.
        const QString file = givenRecording(
            QStringLiteral("rec_%1.m4a").arg(int(&c - cases)), c.outsideOwnFolders ? elsewhere.path() : QString());
        answer(startLegacy(file, QStringLiteral("p1")), committed(QStringLiteral("task-1")));

        EXPECT_EQ(QFileInfo::exists(file), c.fileStays);
        ASSERT_TRUE(notifier.state());
        // The upload counts as done in all four cases. A refused or failed save does not turn it
        // into an error, since the server already has the file.
        EXPECT_EQ(notifier.state()->phase, UploadPhase::done);
        EXPECT_EQ(removedPendingRecordings, c.staysListed ? QStringList() : QStringList({ QStringLiteral("p1") }));
    }
}

TEST_F(UploadNotifierTest, anExtractedAudioIsKeptInsteadOfTheVideoAndAServerNamedPathOutsideIsLeftAlone)
{
    QTemporaryDir elsewhere;
    const QString video = givenRecording(QStringLiteral("lecture.mp4"), folders.inboxDir());
    const QString extracted = givenRecording(QStringLiteral("lecture_audio.m4a"), folders.inboxDir());
    UploadOutcome reply = committed(QStringLiteral("task-2"));
    // With a local audio path in the answer, that file goes to the lecture store in place of the
    // uploaded video. Once it is kept, both files are removed from the inbox.
    reply.localAudioPath = extracted;
    answer(startLegacy(video, QStringLiteral("p1"), false), reply);
    EXPECT_EQ(audio.saved, QStringList({ QStringLiteral("lecture_audio.m4a>task-2") }));
    EXPECT_FALSE(QFileInfo::exists(extracted));
    EXPECT_FALSE(QFileInfo::exists(video));

    const QString foreign = givenRecording(QStringLiteral("notes.m4a"), elsewhere.path());
    const QString second = givenRecording(QStringLiteral("lecture2.mp4"), folders.inboxDir());
    // The same answer with another path: this file lies in a temporary directory, so it must
    // survive although the answer names it and the store keeps its audio.
    reply.localAudioPath = foreign;
    answer(startLegacy(second, QStringLiteral("p2"), false), reply);
    EXPECT_TRUE(QFileInfo::exists(foreign));
}

// Answers that are not a finished hand-over show their text and leave the recording, its file and its pending entry
// where they were.
TEST_F(UploadNotifierTest, answersThatAreNoFinishedHandOverShowTheirStateAndTouchNothing)
{
    // The server already has this file under task-old, and the answer carries no new task.
    const UploadOutcome duplicate { .duplicate = true, .existingTaskId = QStringLiteral("task-old") };
    const UploadOutcome uncommitted { .taskId = QStringLiteral("task-3"), .status = QStringLiteral("uploading") };
    // The optional fields are compared as they are, so a state that shows an empty message or task
    // id in place of none would fail.
    const struct Case
    {
        const char *name;
        UploadOutcome reply;
        UploadPhase phase;
        double progress;
        std::optional<QString> message;
        std::optional<QString> taskId;
        std::optional<QString> existingTaskId;
    } cases[] = {
        { "duplicate", duplicate, UploadPhase::duplicateFound, 0, std::nullopt, std::nullopt,
            QStringLiteral("task-old") },
        { "not committed", uncommitted, UploadPhase::error, 1, kNotConfirmed, QStringLiteral("task-3"), std::nullopt },
        { "no task", { .committed = true }, UploadPhase::error, 1, kNotConfirmed, std::nullopt, std::nullopt },
        { "finalizing", committed(QStringLiteral("task-4"), QStringLiteral("finalizing")), UploadPhase::error, 1,
            kHandoverFailed, QStringLiteral("task-4"), std::nullopt },
        { "failed", committed(QStringLiteral("task-5"), QStringLiteral("failed")), UploadPhase::error, 1,
            kHandoverFailed, QStringLiteral("task-5"), std::nullopt },
    };
    // One file serves all the cases, because none of them may delete it; a case that did would be
    // caught by the last check.
    const QString file = givenRecording(QStringLiteral("rec.m4a"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer(startLegacy(file, QStringLiteral("p1")), c.reply);
        ASSERT_TRUE(notifier.state());
        EXPECT_EQ(notifier.state()->phase, c.phase);
        // The transfer reported 0.5, so neither expected value is left over from it: a duplicate
        // goes back to 0 and the error cases show 1.
        EXPECT_EQ(notifier.state()->progress, c.progress);
        // The transfer reported two chunks in total, so a zero here shows that the chunk counts
        // are not carried into the final state.
        EXPECT_EQ(notifier.state()->totalChunks, 0);
        EXPECT_EQ(notifier.state()->message, c.message);
        EXPECT_EQ(notifier.state()->taskId, c.taskId);
        EXPECT_EQ(notifier.state()->existingTaskId, c.existingTaskId);
    }
    EXPECT_TRUE(audio.saved.isEmpty());
    EXPECT_TRUE(removedPendingRecordings.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(UploadNotifierTest, eachFailureOfAnUploadHasItsSentence)
{
    using Kind = http::RequestFailure::Kind;
    // The message contains markup on purpose. The expected sentences repeat it character for
    // character, so the state must hold it neither stripped nor escaped.
    const QVariantMap withMessage { { QStringLiteral("message"), QStringLiteral("<b>제목이 너무 길어요</b>") } };
    const struct Case
    {
        const char *name;
        // Makes the exception when the case runs. Lambdas that need withMessage capture it by
        // reference, which works because it outlives the array.
        std::function<std::exception_ptr()> error;
        QString sentence;
    } cases[] = {
        { "a local check",
            [] { return std::make_exception_ptr(UploadValidationException(QStringLiteral("파일이 비어 있어요."))); },
            QStringLiteral("파일이 비어 있어요.") },
        { "no request failure", [] { return std::make_exception_ptr(std::runtime_error("boom")); }, kGeneric },
        { "400 with a message", [&] { return std::make_exception_ptr(serverFailure(400, withMessage)); },
            QStringLiteral("<b>제목이 너무 길어요</b>") },
        { "400 without one", [] { return std::make_exception_ptr(serverFailure(400, QStringLiteral("Bad Request"))); },
            kGeneric },
        { "401", [] { return std::make_exception_ptr(serverFailure(401)); },
            QStringLiteral("인증 오류: 서버가 토큰을 거부했어요. 앱을 재시작하거나 재로그인해 주세요.") },
        { "404", [] { return std::make_exception_ptr(serverFailure(404)); },
            QStringLiteral("업로드 세션이 만료됐어요. 파일을 다시 선택해 업로드해 주세요.") },
        { "413", [&] { return std::make_exception_ptr(serverFailure(413, withMessage)); }, kTooLarge },
        { "429 with a message", [&] { return std::make_exception_ptr(serverFailure(429, withMessage)); },
            QStringLiteral("<b>제목이 너무 길어요</b>") },
        { "429 without one", [] { return std::make_exception_ptr(serverFailure(429)); },
            QStringLiteral("요청이 많아 일시적으로 제한됐어요. 잠시 후 다시 시도해 주세요.") },
        { "500", [] { return std::make_exception_ptr(serverFailure(500)); },
            QStringLiteral("서버에 일시적인 문제가 생겼어요. 잠시 후 다시 시도해 주세요.") },
        { "503", [] { return std::make_exception_ptr(serverFailure(503)); },
            QStringLiteral("서버가 일시적으로 응답하지 않아요. 잠시 후 다시 시도해 주세요.") },
        { "422",
            [] {
                // The body has a message, yet the generic sentence is expected: in this table a
                // server's own message is shown for 400 and 429, but not for 413 or 422.
                return std::make_exception_ptr(
                    serverFailure(422, QVariantMap { { QStringLiteral("message"), QStringLiteral("x") } }));
            },
            kGeneric },
        { "receive time-out", [] { return std::make_exception_ptr(http::RequestFailure(Kind::ReceiveTimeout, {})); },
            QStringLiteral("네트워크 연결이 불안정해요. 잠시 후 다시 시도해 주세요.") },
        { "connection error", [] { return std::make_exception_ptr(http::RequestFailure(Kind::ConnectionError, {})); },
            QStringLiteral("인터넷에 연결할 수 없어요. 연결 상태를 확인하고 다시 시도해 주세요.") },
        { "bad certificate", [] { return std::make_exception_ptr(http::RequestFailure(Kind::BadCertificate, {})); },
            kGeneric },
    };
    const QString file = givenRecording(QStringLiteral("rec.m4a"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QCoro::Task<void> started = startLegacy(file, QStringLiteral("p1"));
        // Fails the waiting transfer. The notifier turns the exception into a state, so the
        // outcome is checked there once the task has been awaited.
        replies.back().setException(c.error());
        test::await(std::move(started));
        ASSERT_TRUE(notifier.state());
        EXPECT_EQ(notifier.state()->phase, UploadPhase::error);
        EXPECT_EQ(notifier.state()->message, c.sentence);
        // The bar stays where the upload stopped.
        EXPECT_EQ(notifier.state()->progress, 0.5);
        // One chunk had been reported, so the count is reset while the progress is kept.
        EXPECT_EQ(notifier.state()->uploadedChunks, 0);
    }
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(removedPendingRecordings.isEmpty());
}

TEST_F(UploadNotifierTest, aStartWithAJobIdOnlyWakesTheCoordinatorAndClearsAShownError)
{
    // Leaves an error showing, so that the empty state checked below can only come from the second
    // start.
    QCoro::Task<void> failed = startLegacy(givenRecording(QStringLiteral("rec.m4a")), QStringLiteral("p1"));
    replies.back().setException(std::make_exception_ptr(serverFailure(500)));
    test::await(std::move(failed));
    ASSERT_TRUE(notifier.state());

    // The path names no file the test created, which does not matter: with a job id given, the
    // notifier passes nothing to the transfer.
    test::await(notifier.startUpload(QStringLiteral("/somewhere/lecture.m4a"), QStringLiteral("강의"),
        QStringLiteral("media_1"), true, QStringLiteral("p2")));

    EXPECT_FALSE(notifier.state());
    EXPECT_EQ(journal.entries, QStringList({ QStringLiteral("Upload.wake(u1)") }));
    // The single request is the one from the failed upload; the start with a job id added none.
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(UploadNotifierTest, aCancelledUploadEndsWithNoStateAndItsLateReportsAreDropped)
{
    const QString file = givenRecording(QStringLiteral("rec.m4a"));
    QCoro::Task<void> started = startLegacy(file, QStringLiteral("p1"));
    // A second start of an older recording while one runs is dropped.
    test::await(notifier.startUpload(file, std::nullopt, std::nullopt, true, QStringLiteral("p9")));
    EXPECT_EQ(requests.size(), 1u);

    // Cancels the token of the running request, whose callback then fails the promise in send. No
    // answer from the test is needed to end this upload.
    notifier.cancel();
    EXPECT_TRUE(requests.back().cancel->isCancelled());
    EXPECT_EQ(requests.back().cancel->reason(), QStringLiteral("사용자 취소"));
    // Plays a transfer that still reports after it was cancelled. The state was cleared by the
    // cancel, and this report must not bring it back.
    requests.back().onProgress(
        { .phase = UploadPhase::completing, .fraction = 1, .uploadedChunks = 2, .totalChunks = 2 });
    EXPECT_FALSE(notifier.state());
    // The task still has to run to its end, where the notifier meets the cancellation error. The
    // state is checked again after that, because this error must not be shown like other failures.
    test::await(std::move(started));

    EXPECT_FALSE(notifier.state());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(removedPendingRecordings.isEmpty());
}

// A start with a job id while an older recording is being sent replaces what the notifier remembers; the running
// upload still finishes for its own recording only, and the job's remembered id still guards the release.
TEST_F(UploadNotifierTest, aRunningUploadKeepsToTheRecordingItWasStartedFor)
{
    const QString file = givenRecording(QStringLiteral("rec.m4a"));
    QCoro::Task<void> legacy = startLegacy(file, QStringLiteral("p1"));
    // Unlike a second start without a job id, this one is not dropped while an upload runs. It
    // clears the shown state, but the transfer goes on.
    test::await(notifier.startUpload(
        QStringLiteral("/x/new.m4a"), std::nullopt, QStringLiteral("media_2"), true, QStringLiteral("p2")));
    EXPECT_FALSE(notifier.state());

    // The newest promise is still the one of rec.m4a, since the start with a job id queued none.
    // The removed entry must be p1, taken from the upload's own start, and not the later p2.
    answer(std::move(legacy), committed(QStringLiteral("task-7")));
    EXPECT_EQ(removedPendingRecordings, QStringList({ QStringLiteral("p1") }));
    ASSERT_TRUE(notifier.state());
    EXPECT_EQ(notifier.state()->phase, UploadPhase::done);

    // The notifier remembers media_2 from the second start, so a release for another job leaves
    // the finished state showing, and the matching one clears it.
    notifier.releaseLocalUploadMemory(QStringLiteral("media_other"));
    EXPECT_TRUE(notifier.state());
    notifier.releaseLocalUploadMemory(QStringLiteral("media_2"));
    EXPECT_FALSE(notifier.state());
}

TEST_F(UploadNotifierTest, aReleaseLeavesARunningUploadShown)
{
    QCoro::Task<void> legacy = startLegacy(givenRecording(QStringLiteral("rec.m4a")), QStringLiteral("p1"));
    // Ignored because the upload is still in progress; clearing here would hide a transfer that
    // goes on.
    notifier.releaseLocalUploadMemory(QStringLiteral("media_1"));
    ASSERT_TRUE(notifier.state());
    EXPECT_EQ(notifier.state()->phase, UploadPhase::uploading);
    answer(std::move(legacy), committed(QStringLiteral("task-8")));
    // Once the upload is done the same call clears the state. This upload was started without a
    // job id, so there is no remembered id that media_1 would have to match.
    notifier.releaseLocalUploadMemory(QStringLiteral("media_1"));
    EXPECT_FALSE(notifier.state());
}

} // namespace
} // namespace tavoni
