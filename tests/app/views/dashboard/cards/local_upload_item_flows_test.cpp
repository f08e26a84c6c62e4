#include "app/views/dashboard/new/upload_file_names.h"
#include "tests/app/views/dashboard/cards/local_upload_items_fixture.h"

#include <QFileInfo>

namespace tavoni::test {
namespace {

using Kind = AskedDialog::Kind;
using E = MediaUploadJobEntity;

const QString fileMissingMessage = QStringLiteral("녹음 파일을 찾지 못했어요.");
const QString storageMessage = QStringLiteral("기기 저장공간을 비우면 자동으로 이어서 올려요.");
const QString sessionMessage = QStringLiteral("로그인 상태를 확인하지 못했어요. 잠시 후 다시 시도해 주세요.");
const QString tooShortMessage
    = QStringLiteral("녹음이 너무 짧아요. 30초 이상만 정리할 수 있어요. 이 녹음은 삭제해 주세요.");
const QString replaceFailedMessage
    = QStringLiteral("파일을 안전하게 준비하지 못했어요. 저장 공간과 파일 상태를 확인해 주세요.");
const QString unsupportedMessage
    = QStringLiteral("지원하지 않는 형식이에요. 오디오: mp3·wav·m4a·aac·flac·ogg·wma / 동영상: mp4·mov");

class LocalUploadItemFlowsTest : public LocalUploadItemsTest
{
protected:
    /// Forgets what the last row asked, showed and journaled.
    void nextRow()
    {
        host()->hideCurrent();
        shown.clear();
        journal.entries.clear();
        sentFiles.clear();
        dialogs = std::make_unique<ScriptedScreenDialogs>(run->screen);
    }

    /// A duplicate of the lecture "t-existing" (in 물리학) whose file was taken in for 화학.
    E givenDuplicate(const QString &mediaJobId)
    {
        return givenWaitingJob(mediaJobId, QStringLiteral("duplicateDecision"), [](E &job) {
            job.duplicateExistingTaskId = QStringLiteral("t-existing");
            job.pendingFolderId = QStringLiteral("f2");
        });
    }

    /// The folders 물리학 (f1) and 화학 (f2) on the server and on the device, and "t-existing" filed in 물리학.
    void givenFoldersAndExistingLecture()
    {
        server->library.addFolder(server->user, { "f1", "물리학", false, 1, "2026-01-05T10:00:00Z" });
        server->library.addFolder(server->user, { "f2", "화학", false, 2, "2026-01-05T10:00:00Z" });
        await(copyFolders());
        Lecture existing;
        existing.id = QStringLiteral("t-existing");
        existing.title = QStringLiteral("경제학 3주차");
        existing.folderId = QStringLiteral("f1");
        existing.status = QStringLiteral("completed");
        listed = { existing };
        FolderListNotifier *folders = run->container.read(folderListProvider);
        LectureListNotifier *lectures = run->container.read(lectureListProvider);
        ASSERT_TRUE(spinUntil([&] { return folders->folders().size() == 2 && lectures->hasValue(); }));
    }

    QCoro::Task<void> copyFolders()
    {
        async::Future<QList<Folder>> copy = folderRepository->refreshFromServer();
        co_await copy;
    }
};

// The reason the job waits for decides the first step; steps after it do not run.
TEST_F(LocalUploadItemFlowsTest, aTapOnAWaitingCardTakesTheStepItsReasonCallsFor)
{
    const struct Row
    {
        const char *name;
        const char *reason;
        const char *uploadState = "actionRequired";
        const char *localState = "available";
        qint64 seconds = 600;
        bool sessionRefreshes = true;
        bool signedIn = true;
        std::optional<QString> typed = std::nullopt;
        std::optional<LectureSaveResult> saved = std::nullopt;
        // THEN
        QList<Kind> asked = {};
        bool picksFile = false;
        QStringList messages = {};
        const char *stateAfter = "actionRequired";
        const char *titleAfter = "경제학 3주차";
        bool wakes = false;
        bool refreshes = false;
    } rows[] = {
        { .name = "storage, file in place",
            .reason = "storageRequired",
            .messages = { storageMessage },
            .stateAfter = "waiting",
            .wakes = true },
        { .name = "storage, file not in place",
            .reason = "storageRequired",
            .localState = "missing",
            .messages = { storageMessage },
            .refreshes = true },
        { .name = "consent declined", .reason = "aiConsentRequired", .asked = { Kind::aiConsent } },
        { .name = "session not refreshed while signed in",
            .reason = "authRequired",
            .sessionRefreshes = false,
            .messages = { sessionMessage } },
        { .name = "session not refreshed, signed out",
            .reason = "authRequired",
            .sessionRefreshes = false,
            .signedIn = false },
        { .name = "session refreshed",
            .reason = "authRequired",
            .typed = QStringLiteral("새 제목"),
            .asked = { Kind::textInput },
            .stateAfter = "waiting",
            .wakes = true },
        { .name = "file missing", .reason = "fileMissing", .picksFile = true },
        { .name = "file invalid", .reason = "fileInvalid", .picksFile = true },
        { .name = "recovered, 29 s", .reason = "recoveredRecording", .seconds = 29, .messages = { tooShortMessage } },
        { .name = "recovered, no length",
            .reason = "recoveredRecording",
            .seconds = 0,
            .saved = LectureSaveResult { QStringLiteral("새 제목"), std::nullopt },
            .asked = { Kind::saveLecture },
            .stateAfter = "waiting",
            .titleAfter = "새 제목",
            .wakes = true },
        { .name = "recovered, 30 s",
            .reason = "recoveredRecording",
            .seconds = 30,
            .saved = LectureSaveResult { QStringLiteral("새 제목"), std::nullopt },
            .asked = { Kind::saveLecture },
            .stateAfter = "waiting",
            .titleAfter = "새 제목",
            .wakes = true },
        { .name = "recovered, title cancelled", .reason = "recoveredRecording", .asked = { Kind::saveLecture } },
        { .name = "cancelled by the user",
            .reason = "userCancelled",
            .typed = QStringLiteral("새 제목"),
            .asked = { Kind::textInput },
            .stateAfter = "waiting",
            .titleAfter = "새 제목",
            .wakes = true },
        { .name = "failed for now",
            .reason = "none",
            .uploadState = "transientFailed",
            .typed = QStringLiteral("새 제목"),
            .asked = { Kind::textInput },
            .stateAfter = "waiting",
            .titleAfter = "새 제목",
            .wakes = true },
    };
    int index = 0;
    for (const Row &c : rows) {
        SCOPED_TRACE(c.name);
        nextRow();
        const QString id = QStringLiteral("media_%1").arg(++index);
        const E job = givenWaitingJob(id, QString::fromLatin1(c.reason), [&](E &job) {
            job.uploadState = QString::fromLatin1(c.uploadState);
            job.localState = QString::fromLatin1(c.localState);
        });
        session.refreshes = c.sessionRefreshes;
        session.signedIn = c.signedIn;
        if (c.typed)
            dialogs->typeNext(c.typed);
        if (c.saved)
            dialogs->saveNext(c.saved);
        const qsizetype picksBefore = files.requests().size();

        tap(cardOf(job, c.seconds));

        if (c.refreshes) {
            EXPECT_TRUE(spinUntil([&] { return refreshed(); }));
        }
        drainEvents();
        EXPECT_EQ(askedKinds(), c.asked);
        EXPECT_EQ(files.requests().size() > picksBefore, c.picksFile);
        EXPECT_EQ(shown, c.messages);
        EXPECT_EQ(row(id).uploadState.value(), QString::fromLatin1(c.stateAfter));
        EXPECT_EQ(row(id).title, QString::fromUtf8(c.titleAfter));
        EXPECT_EQ(refreshed(), c.refreshes);
        if (!c.refreshes) {
            EXPECT_EQ(woken(), c.wakes) << "a list refresh wakes the uploads by itself";
        }
        EXPECT_TRUE(sentFiles.empty()) << "a job's file is the upload runner's to send";
    }
}

// A recording saved from a crash is named as the recording screen names one: with its folder, which the upload
// takes along.
TEST_F(LocalUploadItemFlowsTest, aRecoveredRecordingIsTidiedUpWithTheSaveDialogAndKeepsTheFolderChosenThere)
{
    const struct
    {
        const char *name;
        std::optional<QString> held;
        std::optional<LectureSaveResult> saved;
        // THEN
        std::optional<QString> folderAfter;
        const char *stateAfter;
    } rows[] = {
        { "another folder chosen", QStringLiteral("f1"),
            LectureSaveResult { QStringLiteral("자료구조 복습"), QStringLiteral("f2") }, QStringLiteral("f2"),
            "waiting" },
        { "the top level chosen", QStringLiteral("f1"),
            LectureSaveResult { QStringLiteral("자료구조 복습"), std::nullopt }, std::nullopt, "waiting" },
        { "a folder chosen for a job without one", std::nullopt,
            LectureSaveResult { QStringLiteral("자료구조 복습"), QStringLiteral("f2") }, QStringLiteral("f2"),
            "waiting" },
        { "cancelled", QStringLiteral("f1"), std::nullopt, QStringLiteral("f1"), "actionRequired" },
    };
    int index = 0;
    for (const auto &c : rows) {
        SCOPED_TRACE(c.name);
        nextRow();
        const QString id = QStringLiteral("media_saved_%1").arg(++index);
        const E job = givenWaitingJob(id, QStringLiteral("recoveredRecording"), [&](E &job) {
            job.title = QStringLiteral("녹음 26.12.18 04:10");
            job.pendingFolderId = c.held;
        });
        dialogs->saveNext(c.saved);
        // The hand-over waits, so what it finds stored is what the upload run will read.
        journal.hanging.insert(QStringLiteral("Upload.wake"));

        tap(cardOf(job));
        drainEvents();

        ASSERT_EQ(askedKinds(), QList<Kind> { Kind::saveLecture });
        const LectureSaveDialogOptions &asked = *dialogs->asked().first().saveOptions;
        EXPECT_EQ(asked.dialogTitle, QStringLiteral("강의 제목 설정"));
        EXPECT_EQ(asked.confirmLabel, QStringLiteral("업로드 시작"));
        EXPECT_EQ(asked.initialTitle, QStringLiteral("녹음 26.12.18 04:10")) << "a title is no file name to cut";
        EXPECT_EQ(asked.initialFolderId, c.held);
        EXPECT_EQ(woken(), c.saved.has_value());
        EXPECT_EQ(row(id).pendingFolderId, c.folderAfter);
        EXPECT_EQ(row(id).uploadState.value(), QString::fromLatin1(c.stateAfter));
        if (c.saved) {
            EXPECT_EQ(row(id).title, c.saved->title);
        }
        journal.hanging.clear();
        journal.releaseHanging();
        drainEvents();
    }
}

TEST_F(LocalUploadItemFlowsTest, aTitledRecordingWithoutAJobIsSentAsTheOlderStoresRecording)
{
    const PendingRecordingEntity recording = givenPendingRecording(QStringLiteral("rec_1"));
    dialogs->typeNext(QStringLiteral("  복습 녹음  "));

    tap(cardOf(recording.localId, QStringLiteral("오래된 녹음.m4a"), recording.filePath));

    ASSERT_EQ(dialogs->asked().size(), 1);
    EXPECT_EQ(dialogs->asked().front().title, QStringLiteral("강의 제목 설정"));
    EXPECT_EQ(dialogs->asked().front().initialValue, QStringLiteral("오래된 녹음"));
    ASSERT_TRUE(spinUntil([&] { return !sentFiles.empty(); }));
    EXPECT_EQ(sentFiles.front().filePath, recording.filePath);
    EXPECT_EQ(sentFiles.front().title, QStringLiteral("복습 녹음"));
    EXPECT_TRUE(sentFiles.front().isRecording);
    EXPECT_FALSE(woken());
}

TEST_F(LocalUploadItemFlowsTest, aCardWhoseFileIsGoneSaysSoAndARecordingWithoutAJobLosesItsRecord)
{
    const PendingRecordingEntity recording = givenPendingRecording(QStringLiteral("rec_1"));
    QFile::remove(recording.filePath);
    const E job = givenWaitingJob(QStringLiteral("media_1"), QStringLiteral("none"),
        [](E &job) { job.uploadState = QStringLiteral("transientFailed"); });
    QFile::remove(job.localPath.value());

    const struct
    {
        const char *name;
        Lecture card;
        bool recordGone;
    } rows[] = {
        { "job", cardOf(job), false },
        { "recording without a job", cardOf(recording.localId, QStringLiteral("오래된 녹음"), recording.filePath),
            true },
    };
    for (const auto &c : rows) {
        SCOPED_TRACE(c.name);
        nextRow();

        tap(c.card);

        EXPECT_TRUE(spinUntil([&] { return refreshed(); }));
        EXPECT_TRUE(dialogs->asked().isEmpty());
        EXPECT_EQ(shown, QStringList { fileMissingMessage });
        EXPECT_EQ(QFileInfo::exists(recording.sidecarPath()), !c.recordGone);
    }
    EXPECT_EQ(row(QStringLiteral("media_1")).deletionState.value(), u"none") << "a job is never dropped here";
}

TEST_F(LocalUploadItemFlowsTest, aCardIdWithoutThePendingPrefixIsTheLocalIdItself)
{
    const E job = givenWaitingJob(QStringLiteral("media_1"), QStringLiteral("storageRequired"));
    Lecture card = cardOf(job);
    card.id = QStringLiteral("media_1");

    tap(card);

    EXPECT_EQ(row(QStringLiteral("media_1")).uploadState.value(), u"waiting");
    EXPECT_EQ(shown, QStringList { storageMessage });
}

TEST_F(LocalUploadItemFlowsTest, theDuplicateQuestionComesFirstAndClosingItLeavesEverythingAsItWas)
{
    givenFoldersAndExistingLecture();
    const struct
    {
        const char *name;
        std::optional<QVariant> answer;
    } rows[] = { { "closed", QVariant(QStringLiteral("close")) }, { "dismissed", std::nullopt } };
    int index = 0;
    for (const auto &c : rows) {
        SCOPED_TRACE(c.name);
        nextRow();
        const E job = givenDuplicate(QStringLiteral("media_%1").arg(++index));
        const std::vector<db::Value> before = fieldsOf(row(job.mediaJobId.value()));
        if (c.answer)
            dialogs->chooseNext(*c.answer);

        tap(cardOf(job));

        ASSERT_EQ(askedKinds(), QList<Kind> { Kind::alert });
        const AskedDialog &asked = dialogs->asked().front();
        EXPECT_EQ(asked.title, QStringLiteral("이미 올린 강의예요"));
        EXPECT_EQ(asked.body,
            QStringLiteral(
                "같은 파일로 만든 기존 강의가 「물리학」에 있어요. 방금 고른 「화학」에는 넣지 않았어요. 기존 "
                "결과를 열거나 새 강의로 다시 정리할 수 있어요."));
        ASSERT_EQ(asked.rows.size(), 3);
        EXPECT_EQ(asked.rows[0].label, QStringLiteral("닫기"));
        EXPECT_EQ(asked.rows[1].label, QStringLiteral("새로 정리"));
        EXPECT_EQ(asked.rows[2].label, QStringLiteral("기존 결과 보기"));
        EXPECT_TRUE(asked.rows[2].destructive) << "the emphasised choice";
        drainEvents();
        EXPECT_EQ(fieldsOf(row(job.mediaJobId.value())), before);
        EXPECT_TRUE(QFileInfo::exists(job.localPath.value()));
        EXPECT_EQ(router->locationText(), QStringLiteral("/dashboard"));
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_FALSE(refreshed());
    }
}

TEST_F(LocalUploadItemFlowsTest, openingTheExistingResultDiscardsTheJobAndOpensTheExistingLecture)
{
    givenFoldersAndExistingLecture();
    const E job = givenDuplicate(QStringLiteral("media_1"));
    dialogs->chooseNext(QStringLiteral("openExisting"));

    tap(cardOf(job));

    EXPECT_NE(row(QStringLiteral("media_1")).deletionState.value(), u"none");
    EXPECT_FALSE(QFileInfo::exists(job.localPath.value()));
    EXPECT_EQ(run->container.read(currentLectureIdProvider)->lectureId(), QStringLiteral("t-existing"));
    EXPECT_EQ(router->locationText(), QStringLiteral("/detail/t-existing"));
    EXPECT_TRUE(spinUntil([&] { return refreshed(); }));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(LocalUploadItemFlowsTest, reprocessingNamesTheJobAgainAndHandsItOverForAFreshProcessing)
{
    givenFoldersAndExistingLecture();
    const E job = givenDuplicate(QStringLiteral("media_1"));
    dialogs->chooseNext(QStringLiteral("reprocess"));
    dialogs->typeNext(QStringLiteral("경제학 3주차 다시"));

    tap(cardOf(job));

    ASSERT_EQ(askedKinds(), (QList<Kind> { Kind::alert, Kind::textInput }));
    EXPECT_EQ(dialogs->asked()[1].initialValue, QStringLiteral("경제학 3주차")) << "the job's own title";
    const E after = row(QStringLiteral("media_1"));
    EXPECT_EQ(after.uploadState.value(), u"waiting");
    EXPECT_TRUE(after.forceReprocess);
    EXPECT_EQ(after.title, QStringLiteral("경제학 3주차 다시"));
    EXPECT_TRUE(spinUntil([&] { return refreshed(); }));
    EXPECT_TRUE(wokenBeforeRefresh()) << "handed over, not only woken by the list refresh";
}

TEST_F(LocalUploadItemFlowsTest, aMediaJobPicksItsFileAgainAndHandsOverTheNewCopy)
{
    const QString picked = dataRoot() + QStringLiteral("/../downloads/새 녹음.mp3");
    writeBytes(picked, "new audio");
    const struct
    {
        const char *name;
        PickedFile file;
        bool titled;
        QString message;
    } rows[] = {
        { "replaced", { QStringLiteral("새 녹음.mp3"), picked }, true, {} },
        { "unsupported name", { QStringLiteral("새 녹음.mkv"), picked }, false, unsupportedMessage },
        { "file gone meanwhile", { QStringLiteral("없음.mp3"), picked + QStringLiteral(".gone") }, true,
            QStringLiteral("원본 파일을 찾지 못했어요.") },
        { "no local path", { QStringLiteral("원격.mp3"), {} }, true, replaceFailedMessage },
    };
    int index = 0;
    for (const auto &c : rows) {
        SCOPED_TRACE(c.name);
        nextRow();
        const E job = givenWaitingJob(QStringLiteral("media_%1").arg(++index), QStringLiteral("reselectRequired"),
            [](E &job) { job.sourceKind = QStringLiteral("pickedFile"); });
        files.pickNext(c.file);
        dialogs->typeNext(QStringLiteral("경제학 4주차"));

        tap(cardOf(job));

        ASSERT_FALSE(files.requests().isEmpty());
        EXPECT_EQ(files.requests().back().extensions, mediaUploadExtensions());
        EXPECT_EQ(askedKinds(), c.titled ? QList<Kind> { Kind::textInput } : QList<Kind> {});
        EXPECT_EQ(shown, c.message.isEmpty() ? QStringList {} : QStringList { c.message });
        const E after = row(job.mediaJobId.value());
        if (c.message.isEmpty()) {
            EXPECT_EQ(after.uploadState.value(), u"waiting");
            EXPECT_EQ(after.title, QStringLiteral("경제학 4주차"));
            EXPECT_EQ(readBytes(after.localPath.value()), QByteArray("new audio"));
            EXPECT_TRUE(woken());
        } else {
            EXPECT_NE(after.uploadState.value(), u"waiting");
            EXPECT_FALSE(woken());
        }
    }
}

TEST_F(LocalUploadItemFlowsTest, aBookJobPicksItsFileAgainThroughThePdfPickOnly)
{
    const QString pdf = dataRoot() + QStringLiteral("/../downloads/교재.pdf");
    writeBytes(pdf, "%PDF-1.4 tiny");
    books.next = PickedPdf { pdf, QStringLiteral("교재.pdf"), 13, 12 };
    const E job = givenWaitingJob(QStringLiteral("media_1"), QStringLiteral("fileMissing"), [this](E &job) {
        job.localPath = folders.inboxDir() + QStringLiteral("/media_1.pdf");
        job.sourceKind = QStringLiteral("pickedFile");
        job.pageCount = 10;
        job.title = QStringLiteral("교재");
    });
    dialogs->typeNext(QStringLiteral("교재 개정판"));

    tap(cardOf(job));

    EXPECT_EQ(books.picks, 1);
    EXPECT_TRUE(files.requests().isEmpty()) << "a book never opens the media file dialog";
    ASSERT_EQ(askedKinds(), QList<Kind> { Kind::textInput });
    EXPECT_EQ(dialogs->asked().front().title, QStringLiteral("PDF 제목 설정"));
    EXPECT_EQ(dialogs->asked().front().body, QStringLiteral("PDF를 구분할 제목을 입력하세요"));
    const E after = row(QStringLiteral("media_1"));
    EXPECT_EQ(after.uploadState.value(), u"waiting");
    EXPECT_EQ(after.pageCount, 12);
    EXPECT_EQ(after.title, QStringLiteral("교재 개정판"));
    EXPECT_TRUE(woken());
}

TEST_F(LocalUploadItemFlowsTest, afterConsentARetryBarStaysAndItsActionResumesTheJob)
{
    const E job = givenWaitingJob(QStringLiteral("media_1"), QStringLiteral("aiConsentRequired"));
    dialogs->confirmNext(true);

    tap(cardOf(job));

    EXPECT_EQ(consent.kept, 1);
    ASSERT_TRUE(host()->visible());
    EXPECT_EQ(host()->message(), QStringLiteral("동의 후 다시 시도할 수 있어요."));
    EXPECT_EQ(host()->actionLabel(), QStringLiteral("다시 시도"));
    EXPECT_EQ(row(QStringLiteral("media_1")).uploadState.value(), u"actionRequired") << "nothing resumes by itself";

    host()->pressAction();

    EXPECT_TRUE(spinUntil([&] { return row(QStringLiteral("media_1")).uploadState.value() == u"waiting"; }));
    EXPECT_TRUE(spinUntil([&] { return woken(); }));
}

TEST_F(LocalUploadItemFlowsTest, theConsentRetryResumesNothingForAnotherUser)
{
    const E job = givenWaitingJob(QStringLiteral("media_1"), QStringLiteral("aiConsentRequired"));
    dialogs->confirmNext(true);
    tap(cardOf(job));
    ASSERT_TRUE(host()->visible());

    signedIn.user = QStringLiteral("u2");
    host()->pressAction();
    drainEvents();

    EXPECT_EQ(row(QStringLiteral("media_1")).uploadState.value(), u"actionRequired");
    EXPECT_FALSE(woken());
}

TEST_F(LocalUploadItemFlowsTest, aDashboardGoneWhileTheTitleIsAskedHandsNothingOver)
{
    const E job = givenWaitingJob(QStringLiteral("media_1"), QStringLiteral("recoveredRecording"));
    dialogs->saveNext(LectureSaveResult { QStringLiteral("새 제목"), QStringLiteral("f1") });
    auto *dashboard = new QObject(run->screen);
    DashboardScope gone = scopeOf();
    gone.lifetime = dashboard;
    dialogs->setWhenAsked([dashboard](const AskedDialog &) { delete dashboard; });

    await(flows->openPendingRecording(cardOf(job), gone));

    drainEvents();
    EXPECT_EQ(row(QStringLiteral("media_1")).uploadState.value(), u"actionRequired");
    EXPECT_FALSE(woken());
    EXPECT_TRUE(sentFiles.empty());
}

TEST_F(LocalUploadItemFlowsTest, discardingAFailedUploadAsksWithTwoDistinctButtonsAndNamesWhatIsLost)
{
    const QString recordingTitle = QStringLiteral("이 녹음 업로드를 취소할까요?");
    const QString recordingBody = QStringLiteral("Tavoni에서 녹음한 파일이 삭제됩니다. 이 작업은 되돌릴 수 없습니다.");
    const QString fileTitle = QStringLiteral("이 업로드를 취소할까요?");
    const QString fileBody = QStringLiteral("컴퓨터의 원본 음성 파일은 삭제되지 않습니다.");
    const QString goesOn = QStringLiteral("계속 올리기");
    // A job waiting for a new file cannot go on uploading: the button that keeps it only closes the question.
    const QString closes = QStringLiteral("닫기");
    const struct
    {
        const char *name;
        const char *sourceKind;
        const char *uploadState;
        const char *reason;
        QString title;
        QString body;
        QString keep;
    } rows[] = {
        { "recorded here", "appRecording", "transientFailed", "none", recordingTitle, recordingBody, goesOn },
        { "recorded on the web", "webRecording", "transientFailed", "none", recordingTitle, recordingBody, goesOn },
        { "picked file", "pickedFile", "transientFailed", "none", fileTitle, fileBody, goesOn },
        { "picked file, failed", "pickedFile", "actionRequired", "none", fileTitle, fileBody, goesOn },
        { "picked file refused", "pickedFile", "actionRequired", "fileInvalid", fileTitle, fileBody, closes },
        { "picked file to pick again", "pickedFile", "actionRequired", "reselectRequired", fileTitle, fileBody,
            closes },
        { "recording whose file is gone", "appRecording", "actionRequired", "fileMissing", recordingTitle,
            recordingBody, closes },
    };
    int index = 0;
    for (const auto &c : rows) {
        SCOPED_TRACE(c.name);
        nextRow();
        const QString id = QStringLiteral("media_%1").arg(++index);
        const E job = givenWaitingJob(id, QString::fromLatin1(c.reason), [&](E &job) {
            job.uploadState = QString::fromLatin1(c.uploadState);
            job.sourceKind = QString::fromLatin1(c.sourceKind);
        });
        dialogs->confirmNext(true);

        await(flows->discardFailedUpload(cardOf(job), scopeOf()));

        ASSERT_EQ(askedKinds(), QList<Kind> { Kind::danger });
        const AskedDialog &asked = dialogs->asked().front();
        EXPECT_EQ(asked.title, c.title);
        EXPECT_EQ(asked.body, c.body);
        EXPECT_EQ(asked.confirmLabel, QStringLiteral("업로드 취소"));
        EXPECT_EQ(asked.cancelLabel, c.keep);
        EXPECT_EQ(discarded.back(), id);
        EXPECT_TRUE(shown.isEmpty());
    }
}

TEST_F(LocalUploadItemFlowsTest, aDiscardRefusedBecauseTheUploadRestartedSaysSoAndADeclinedOneSaysNothing)
{
    const struct
    {
        const char *name;
        const char *uploadState;
        bool confirmed;
        QStringList messages;
    } rows[] = {
        { "restarted meanwhile", "uploading", true,
            { QStringLiteral("업로드가 이미 다시 시작돼 취소하지 못했어요.") } },
        { "declined", "transientFailed", false, {} },
    };
    int index = 0;
    for (const auto &c : rows) {
        SCOPED_TRACE(c.name);
        nextRow();
        const QString id = QStringLiteral("media_%1").arg(++index);
        const E job = givenWaitingJob(
            id, QStringLiteral("none"), [&](E &job) { job.uploadState = QString::fromLatin1(c.uploadState); });
        dialogs->confirmNext(c.confirmed);

        await(flows->discardFailedUpload(cardOf(job), scopeOf()));

        EXPECT_EQ(shown, c.messages);
        EXPECT_FALSE(discarded.contains(id));
        EXPECT_EQ(row(id).deletionState.value(), u"none");
    }
}

TEST_F(LocalUploadItemFlowsTest, deletingARecoveredRecordingRemovesTheJobOrTheRecordingOnceConfirmed)
{
    const E job = givenWaitingJob(QStringLiteral("media_1"), QStringLiteral("recoveredRecording"));
    const PendingRecordingEntity recording = givenPendingRecording(QStringLiteral("rec_1"));
    const struct
    {
        const char *name;
        Lecture card;
        bool confirmed;
        QString file;
        QString sidecar;
    } rows[] = {
        { "job, not confirmed", cardOf(job), false, job.localPath.value(), {} },
        { "recording, not confirmed", cardOf(recording.localId, {}, recording.filePath), false, recording.filePath,
            recording.sidecarPath() },
        { "job", cardOf(job), true, job.localPath.value(), {} },
        { "recording", cardOf(recording.localId, {}, recording.filePath), true, recording.filePath,
            recording.sidecarPath() },
    };
    for (const auto &c : rows) {
        SCOPED_TRACE(c.name);
        nextRow();
        dialogs->confirmNext(c.confirmed);

        await(flows->deleteRecoveredRecording(c.card, scopeOf()));

        ASSERT_EQ(askedKinds(), QList<Kind> { Kind::danger });
        EXPECT_EQ(dialogs->asked().front().title, QStringLiteral("이 녹음을 삭제할까요?"));
        EXPECT_EQ(
            dialogs->asked().front().body, QStringLiteral("서버에 올라가지 않은 녹음이라 삭제하면 복원할 수 없어요."));
        EXPECT_EQ(dialogs->asked().front().confirmLabel, QStringLiteral("삭제"));
        EXPECT_EQ(QFileInfo::exists(c.file), !c.confirmed);
        if (!c.sidecar.isEmpty()) {
            EXPECT_EQ(QFileInfo::exists(c.sidecar), !c.confirmed);
        }
        EXPECT_EQ(shown, c.confirmed ? QStringList { QStringLiteral("녹음을 삭제했어요.") } : QStringList {});
    }
    EXPECT_NE(row(QStringLiteral("media_1")).deletionState.value(), u"none");
}

} // namespace
} // namespace tavoni::test
