/*
 * Runs the media and PDF upload flows from the first question to the stored job, with the user's
 * answers scripted. A test queues answers on the dialogs, the file picker, the consent and the
 * book side, waits for one flow to finish, then compares what was asked, which jobs the ledger
 * holds, what the journal recorded and which messages appeared. The container borrows the
 * fixture's members by address, so it has to be destroyed before them. Cases in one table share a
 * container and a ledger, so the loops reset the recorded state they go on to check.
 */
#include "app/navigation/auth_state_source.h"
#include "app/providers/lecture_list_view.h"
#include "app/views/dashboard/new/new_lecture_flows.h"

#include "app/services/book/book_services.h"
#include "app/services/consent/ai_consent_choice.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_duration_probe.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_notifier.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/dashboard/new/upload_file_names.h"
#include "app/views/root/logout_flow.h"
#include "platform/ids/random_source.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_neighbours.h"
#include "tests/support/scripted_file_picker.h"
#include "tests/support/scripted_screen_dialogs.h"
#include "tests/support/served_container.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <memory>

namespace tavoni {
namespace {

using test::AskedDialog;
using test::await;
using E = MediaUploadJobEntity;

// Expected when the file itself is fine but the import cannot go ahead, as with a session whose
// account differs from the upload scope's.
const QString kFallback = QStringLiteral("파일을 안전하게 저장하지 못했어요. 저장 공간을 확인하고 다시 시도해주세요.");

/// The user's answers to AI processing: held or not as the test says, every change written down.
class RecordingConsent final : public AiConsentChoice
{
public:
    // Both setters change this, so an answer given in one flow still holds in the next until the
    // test resets the object.
    bool consented = false;
    // Stays empty when a flow ends without storing an answer, which tells a vanished screen apart
    // from a decline.
    QStringList kept;

    QCoro::Task<bool> hasAiConsent() override { co_return consented; }
    QCoro::Task<void> setAiConsent() override
    {
        kept.append(QStringLiteral("consent"));
        consented = true;
        co_return;
    }
    // Recorded separately from a consent, because a flow must store a refusal too and not merely
    // stop.
    QCoro::Task<void> declineAiConsent() override
    {
        kept.append(QStringLiteral("decline"));
        consented = false;
        co_return;
    }
};

/// The book side: picks the PDF and answers the sheet as scripted, and remembers how the sheet was asked.
class ScriptedBooks final : public BookServices
{
public:
    // Empty stands for a pick the user cancelled.
    std::optional<PickedPdf> pdf;
    // Empty stands for a sheet closed without an answer.
    std::optional<BookUploadChoice> choice;
    // Holds the calls in order, so one comparison shows both that the pick came before the sheet
    // and what the sheet was given.
    QStringList asked;

    QCoro::Task<void> evictBook(QString) override { co_return; }
    QCoro::Task<void> purge(QString) override { co_return; }
    QCoro::Task<std::optional<PickedPdf>> pickPdfForImport(QObject *) override
    {
        asked.append(QStringLiteral("pick"));
        co_return pdf;
    }
    // Writes the arguments into one line as size, file name, offered title and page count, for
    // example "sheet 9 notes.pdf notes 1".
    QCoro::Task<std::optional<BookUploadChoice>> showBookUploadSheet(
        QObject *, std::int64_t sizeBytes, QString fileName, QString initialTitle, int pageCount) override
    {
        asked.append(QStringLiteral("sheet %1 %2 %3 %4").arg(sizeBytes).arg(fileName, initialTitle).arg(pageCount));
        co_return choice;
    }
};

/// Reads picked files with the demuxer when `real` is set; otherwise as a machine without one, learning nothing.
class PickProbe final : public MediaProbe
{
public:
    // Off by default, so tests can use a one-byte file as a lecture without its content being
    // judged.
    bool real = false;

    QCoro::Task<MediaReading> read(QString path) override
    {
        // A plain function that passes on one of two tasks. It cannot mix return with co_return,
        // which is why the empty reading comes from a coroutine of its own.
        if (real)
            return readMediaFile(std::move(path));
        return nothingLearnt();
    }

private:
    static QCoro::Task<MediaReading> nothingLearnt() { co_return MediaReading {}; }
};

// The session as the container and the upload notifier see it; its sign-out and account deletion
// do nothing.
class SignedIn final : public SessionExit
{
public:
    // Read afresh on each call, so a test can switch or drop the account between flows while the
    // upload scope stays on "u1".
    std::optional<QString> userId = QStringLiteral("u1");
    std::optional<QString> signedInUserId() const override { return userId; }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<void> finalizeAccountDeletion() override { co_return; }
};

// The flows over the real media import on the real ledger in a fresh data root, signed in as "u1", with the
// screen's questions, the file dialog, the consent and the book side answered from a script. The upload side is
// the real notifier over a coordinator that journals its wakes; messages land on the run's snack bars.
class NewLectureFlowsTest : public test::UploadLedgerTest
{
protected:
    // The order matters: the base fixture, then the account scope, then the container, and last
    // the dialogs and the message listener, which both need the container's screen.
    void SetUp() override
    {
        UploadLedgerTest::SetUp();
        // Matches the default of session.userId. A test that changes only the session makes the
        // two disagree on purpose.
        uploads.activate(QStringLiteral("u1"));
        // The borrowed services are members of this fixture, so the container must neither delete
        // them nor outlive them.
        run = std::make_unique<test::ServedContainer>(
            state::Overrides()
                .with(mediaImportProvider,
                    [this](state::Ref &) { return state::Service<MediaImport>::borrowing(&importer); })
                .with(aiConsentChoiceProvider,
                    [this](state::Ref &) { return state::Service<AiConsentChoice>::borrowing(&consent); })
                .with(bookServicesProvider,
                    [this](state::Ref &) { return state::Service<BookServices>::borrowing(&books); })
                .with(sessionExitProvider,
                    [this](state::Ref &) { return state::Service<SessionExit>::borrowing(&session); })
                .with(
                    mediaProbeProvider, [this](state::Ref &) { return state::Service<MediaProbe>::borrowing(&probe); })
                .with(sidebarViewProvider, [this](state::Ref &ref) { return new SidebarViewNotifier(ref, auth); })
                .with(uploadProvider, [this](state::Ref &) {
                    // The transfer answers at once with a default outcome, so no bytes are sent.
                    // What a test can observe of the upload side is the wake the coordinator
                    // writes to the journal.
                    return new UploadNotifier({ .coordinator = coordinator,
                        .transfer = [](UploadFileRequest) -> QCoro::Task<UploadOutcome> { co_return UploadOutcome(); },
                        .audio = audio,
                        .folders = folders,
                        .diagnostics = diagnostics,
                        .sessionUserId = [this] { return session.userId; },
                        .removePendingRecording = [](const QString &) {} });
                }));
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run->screen);
        // Stands for the screen's life: destroying this object is how a test makes the screen go
        // away in the middle of a flow.
        lifetime = std::make_unique<QObject>();
        // The signal is taken as any change of the bar, so a message is noted only while the bar
        // is visible. With the screen as context object, the connection ends when the screen is
        // destroyed.
        QObject::connect(host(), &SnackBarHost::barChanged, run->screen, [this] {
            if (host()->visible())
                shown.append(host()->message());
        });
    }

    // Undoes SetUp in reverse. The bar is hidden while the container that provides its host still
    // exists, the dialogs go before the screen they were built on, and the container goes before
    // the members it borrows.
    void TearDown() override
    {
        host()->hideCurrent();
        dialogs.reset();
        run.reset();
        UploadLedgerTest::TearDown();
    }

    // Usable only while `run` is set, that is after SetUp has built the container and before
    // TearDown resets it.
    SnackBarHost *host() { return run->container.read(snackBarHostProvider); }

    // Built anew for each flow because it holds raw pointers: a test may have replaced the dialogs
    // or the lifetime since the last one. After goneWhenAsked has fired, a new lifetime is needed
    // first, or the scope carries a null one.
    DashboardScope scope()
    {
        DashboardScope scope;
        scope.lifetime = lifetime.get();
        scope.dialogs = dialogs.get();
        scope.files = &files;
        return scope;
    }

    /// The screen goes away while a question of `kind` is open; the question still answers as the user did.
    void goneWhenAsked(AskedDialog::Kind kind)
    {
        // The callback belongs to the current dialogs object, so this has to be called after a
        // case has replaced the dialogs. Questions of another kind leave the screen in place.
        dialogs->setWhenAsked([this, kind](const AskedDialog &asked) {
            if (asked.kind == kind)
                lifetime.reset();
        });
    }

    // The temporary flows object lives until the end of the full expression, so it is still there
    // while await waits for the task to finish.
    void uploadMediaFile() { await(NewLectureFlows(&run->container).uploadMediaFile(scope())); }
    void uploadPdf() { await(NewLectureFlows(&run->container).uploadPdf(scope())); }

    /// A file the user has somewhere outside the app, as the dialog answers it.
    PickedFile given(const QString &name, const QByteArray &bytes = QByteArray("x"))
    {
        // The default content is one byte, not none, because an empty file fails to import. A name
        // used again overwrites the earlier file.
        const QString path = dir.filePath(QStringLiteral("Downloads/")) + name;
        test::writeBytes(path, bytes);
        return { name, path };
    }

    /// A short real recording, made by the ffmpeg tool.
    PickedFile givenRecording(const QString &name)
    {
        // At 0.3 seconds it is far below the 30 seconds a real reading asks for, so it suits only
        // tests that leave probe.real off.
        return givenSound(name, "sine=frequency=440:duration=0.3", { "-c:a", "libmp3lame" });
    }

    /// Sound from the ffmpeg tool's `source` written with `output` options, into the file or, when `piped`,
    /// through a pipe: a writer that cannot go back to its header leaves the length out.
    PickedFile givenSound(const QString &name, const char *source, QStringList output, bool piped = false)
    {
        const QString path = dir.filePath(QStringLiteral("Downloads/")) + name;
        // The tool does not create missing folders for its output.
        QDir().mkpath(QFileInfo(path).path());
        QProcess tool;
        // QProcess applies a redirection only to a process started afterwards, so this has to come
        // before start.
        if (piped)
            tool.setStandardOutputFile(path);
        // The output options stand between the input and the target because ffmpeg applies options
        // to the file that follows them. A pipe has no extension to tell the format, so a piped
        // call must name it in `output`, as the FLAC case does with "-f flac".
        tool.start(QStringLiteral("ffmpeg"),
            QStringList { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source } + output
                + QStringList { piped ? QStringLiteral("pipe:1") : path });
        // Fails after 30 seconds, on a tool that could not be started and on a non-zero exit code,
        // and prints the tool's error output. The expectation does not stop the test, so a path is
        // returned in either case.
        EXPECT_TRUE(tool.waitForFinished(30000) && tool.exitCode() == 0) << tool.readAllStandardError().constData();
        return { name, path };
    }

    // Reads the whole collection without filtering by owner, so an empty result means no job was
    // stored for any account.
    std::vector<E> jobs() const { return LocalDatabase::instance().collection<E>().query().findAll(); }

    // Keeps the order of asking, so comparing the list checks both which questions came and in
    // what order.
    QList<AskedDialog::Kind> askedKinds() const
    {
        QList<AskedDialog::Kind> kinds;
        for (const AskedDialog &asked : dialogs->asked())
            kinds.append(asked.kind);
        return kinds;
    }

    // Members are constructed in the order declared, and several take earlier ones as arguments:
    // assets before folders, and both folders and diagnostics before the importer.
    ids::SystemRandomSource random;
    UploadAccountScope uploads;
    AudioAssetStore assets { clock, random, dataRoot() };
    UploadFolders folders { assets };
    UploadDiagnosticService diagnostics { preferences, uploads, clock, [] {} };
    MediaImport importer { clock, random, uploads, folders, diagnostics };
    // Shared by the coordinator and the audio storage, so entries from both land in one list in
    // the order they happen.
    test::NeighbourJournal journal;
    test::RecordingUploads coordinator { journal };
    test::RecordingAudioStorage audio { journal };
    RecordingConsent consent;
    PickProbe probe;
    AuthStateRelay auth;
    ScriptedBooks books;
    SignedIn session;
    test::ScriptedFilePicker files;
    std::unique_ptr<test::ServedContainer> run;
    std::unique_ptr<test::ScriptedScreenDialogs> dialogs;
    std::unique_ptr<QObject> lifetime;
    // Messages pile up over a whole test; loops that compare them exactly clear the list before
    // each case.
    QStringList shown;
};

// Consent is the first question of both flows, and closing it unanswered is stored as a decline
// just like an explicit no. After that neither a file dialog nor the book side may be reached.
TEST_F(NewLectureFlowsTest, withoutAConsentAnsweredYesNothingIsPickedAndTheDeclineIsKept)
{
    const struct
    {
        const char *what;
        bool pdf;
        std::optional<bool> answer;
    } cases[] = {
        { "file, declined", false, false },
        { "file, dismissed", false, std::nullopt },
        { "PDF, declined", true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Assigns in place, so the address lent to the container stays valid while the flag and
        // the record start afresh.
        consent = {};
        books.asked.clear();
        // A new object starts with no questions recorded and no answers queued.
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run->screen);
        // With nothing queued, the consent question ends as if dismissed, which is what the second
        // case needs.
        if (c.answer)
            dialogs->confirmNext(*c.answer);
        c.pdf ? uploadPdf() : uploadMediaFile();
        EXPECT_EQ(askedKinds(), QList { AskedDialog::Kind::aiConsent });
        EXPECT_EQ(consent.kept, QStringList { QStringLiteral("decline") });
        EXPECT_TRUE(files.requests().isEmpty()) << "no file dialog";
        EXPECT_TRUE(books.asked.isEmpty());
        EXPECT_TRUE(shown.isEmpty()) << "a decline is not told";
    }
    EXPECT_TRUE(jobs().empty());
}

// Consent already held skips the question and stores nothing again; consent given now is stored
// once, and the same flow goes on to the file dialog.
TEST_F(NewLectureFlowsTest, aConsentHeldOrGivenNowOpensTheFileDialogForMediaFiles)
{
    const struct
    {
        const char *what;
        bool held;
        QList<AskedDialog::Kind> asked;
        QStringList kept;
    } cases[] = {
        { "held", true, {}, {} },
        { "given now", false, { AskedDialog::Kind::aiConsent }, { QStringLiteral("consent") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        consent = {};
        consent.consented = c.held;
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run->screen);
        // Queued in the held case as well, where it goes unused: the empty list of questions shows
        // that nobody asked for it.
        dialogs->confirmNext(true);
        files = {};
        uploadMediaFile();
        EXPECT_EQ(askedKinds(), c.asked);
        EXPECT_EQ(consent.kept, c.kept);
        // Stops here on a mismatch, since front() on an empty list is not allowed. No pick is
        // queued; what counts is the request and its extension filter.
        ASSERT_EQ(files.requests().size(), 1);
        EXPECT_EQ(files.requests().front().extensions, mediaUploadExtensions());
    }
}

// Case does not matter, and a name needs a dot before the extension: plain "mp3" is refused like
// "README". The offered title loses just the last part, so "a.b.mp3" becomes "a.b".
TEST_F(NewLectureFlowsTest, aPickedFileIsJudgedByItsLastExtensionAndOffersItsNameWithoutIt)
{
    consent.consented = true;
    const struct
    {
        const char *name;
        std::optional<QString> offered;
    } cases[] = {
        { "LECTURE.MP4", QStringLiteral("LECTURE") },
        { "a.b.mp3", QStringLiteral("a.b") },
        { "tone.Mov", QStringLiteral("tone") },
        { "clip.mkv", std::nullopt },
        { "README", std::nullopt },
        { "mp3", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run->screen);
        shown.clear();
        files.pickNext(given(QString::fromUtf8(c.name)));
        uploadMediaFile();
        if (c.offered) {
            // Has to hold before the next line, which takes the first question and dereferences
            // its options.
            ASSERT_EQ(askedKinds(), QList { AskedDialog::Kind::saveLecture });
            const LectureSaveDialogOptions options = *dialogs->asked().front().saveOptions;
            EXPECT_EQ(options.initialTitle, *c.offered);
            EXPECT_EQ(options.dialogTitle, QStringLiteral("강의 제목 설정"));
            EXPECT_EQ(options.fieldHint, QStringLiteral("강의를 구분할 제목을 입력하세요"));
            EXPECT_EQ(options.confirmLabel, QStringLiteral("업로드 시작"));
            EXPECT_TRUE(shown.isEmpty());
        } else {
            EXPECT_TRUE(dialogs->asked().isEmpty()) << "no title dialog";
            EXPECT_EQ(shown, QStringList { unsupportedMediaFileMessage });
        }
    }
    EXPECT_TRUE(jobs().empty()) << "a title dialog left unanswered stores nothing";
}

// "all" and "recent" are views, not folders, so the dialog starts without one. The default folder
// also starts without one although it has an id: "f-default" with the flag set gives no folder,
// while "f1" without it gives "f1".
TEST_F(NewLectureFlowsTest, theTitleDialogsFolderStartsOnTheFolderShown)
{
    consent.consented = true;
    const struct
    {
        const char *view;
        bool defaultFolder;
        std::optional<QString> folder;
    } cases[] = {
        { "all", false, std::nullopt },
        { "recent", false, std::nullopt },
        { "f1", false, QStringLiteral("f1") },
        { "f-default", true, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.view);
        // The sidebar keeps its state in the shared container, so each case sets both the view and
        // the flag.
        run->container.read(sidebarViewProvider)->showFolder(QString::fromUtf8(c.view), c.defaultFolder);
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run->screen);
        files.pickNext(given(QStringLiteral("lecture.mp3")));
        uploadMediaFile();
        ASSERT_EQ(askedKinds(), QList { AskedDialog::Kind::saveLecture });
        EXPECT_EQ(dialogs->asked().front().saveOptions->initialFolderId, c.folder);
    }
}

// The two queued picks are used up by the two flows in turn. The second has a supported name but
// an empty path, so it is the missing path that ends the flow without a message.
TEST_F(NewLectureFlowsTest, aCancelledPickOrOneWithoutALocalPathEndsQuietly)
{
    consent.consented = true;
    files.pickNext(std::nullopt);
    files.pickNext(PickedFile { QStringLiteral("lecture.mp3"), QString() });
    uploadMediaFile();
    uploadMediaFile();
    EXPECT_EQ(files.requests().size(), 2);
    EXPECT_TRUE(dialogs->asked().isEmpty());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(jobs().empty());
}

// The content is judged between the pick and the title dialog, so the user is not asked to name a
// file that will be refused. A length that cannot be read is no reason to refuse.
TEST_F(NewLectureFlowsTest, aPickedFileIsReadBeforeItIsNamedAndOneThatCanNeverBeAWholeLectureIsRefused)
{
    consent.consented = true;
    probe.real = true;
    // Seeded, so every run reads the same bytes.
    QRandomGenerator seeded(90);
    // 200 * 1024 gives 204800 bytes. They are filled in before the case table, because building
    // the table already writes the files.
    QByteArray noise(200 * 1024, '\0');
    // The cast keeps the low eight bits of each generated number.
    for (char &byte : noise)
        byte = char(seeded.generate());
    const QString notMedia = QStringLiteral("소리를 읽을 수 없는 파일이에요. 다른 파일을 선택해 주세요.");
    const QString tooShort = QStringLiteral("30초보다 짧은 파일은 정리할 수 없어요. 더 긴 파일을 올려주세요.");
    const QString tooLong = QStringLiteral("3시간이 넘는 파일은 올릴 수 없어요. 3시간 이하로 잘라서 올려주세요.");
    // The lengths sit on either side of the limits in the messages: 5 s is under 30 s and refused,
    // 40 s passes, and 12601 s is past three hours, which is 10800 s. At eight one-byte samples a
    // second that last file holds about 100 KB of sound.
    const struct
    {
        const char *what;
        PickedFile picked;
        // Empty means the file is accepted, named and stored.
        std::optional<QString> refusal;
    } cases[] = {
        // An MP3 reader takes random bytes under that name, but finds no stream it could play.
        { "random bytes named as MP3", given(QStringLiteral("not_media.mp3"), noise), notMedia },
        { "text", given(QStringLiteral("notes.m4a"), "lecture notes, not sound\n"), notMedia },
        { "a video without sound",
            givenSound(QStringLiteral("silent.mp4"), "testsrc=size=64x64:rate=5:duration=40", { "-c:v", "mpeg4" }),
            notMedia },
        { "5 s WAV", givenSound(QStringLiteral("five.wav"), "sine=frequency=440:duration=5", {}), tooShort },
        { "40 s M4A", givenSound(QStringLiteral("lecture.m4a"), "sine=frequency=440:duration=40", { "-c:a", "aac" }),
            std::nullopt },
        { "FLAC of no stated length",
            givenSound(QStringLiteral("stream.flac"), "sine=frequency=440:duration=40", { "-f", "flac" }, true),
            std::nullopt },
        // Eight samples a second keep three and a half hours small.
        { "3.5 h WAV",
            givenSound(QStringLiteral("long.wav"), "anullsrc=r=8:cl=mono", { "-t", "12601", "-c:a", "pcm_u8" }),
            tooLong },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run->screen);
        // A title is ready even for files that should be refused, so a flow that did ask for one
        // would go on to store a job and fail the count below.
        dialogs->saveNext(LectureSaveResult { QString::fromUtf8(c.what), std::nullopt });
        shown.clear();
        // Accepted files stay in the ledger for later cases, so each case compares against the
        // count just before its own flow.
        const size_t storedBefore = jobs().size();
        files.pickNext(c.picked);
        uploadMediaFile();
        if (c.refusal) {
            EXPECT_EQ(shown, QStringList { *c.refusal });
            EXPECT_TRUE(dialogs->asked().isEmpty()) << "refused before the title dialog";
            EXPECT_EQ(jobs().size(), storedBefore) << "nothing stored";
        } else {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(askedKinds(), QList { AskedDialog::Kind::saveLecture });
            EXPECT_EQ(jobs().size(), storedBefore + 1);
        }
    }
}

// With probe.real off the reading comes back empty, and the flow does not hold that against the
// file. Text under a sound name, which a real reading refuses, then gets a title and a job.
TEST_F(NewLectureFlowsTest, withoutADemuxerAFileThatIsNoSoundIsNamedAndStoredAsBefore)
{
    consent.consented = true;
    files.pickNext(given(QStringLiteral("not_media.mp3"), "lecture notes, not sound\n"));
    dialogs->saveNext(LectureSaveResult { QStringLiteral("제목"), std::nullopt });
    uploadMediaFile();
    EXPECT_EQ(askedKinds(), QList { AskedDialog::Kind::saveLecture });
    EXPECT_EQ(jobs().size(), 1u);
    EXPECT_TRUE(shown.isEmpty());
}

// Follows one file from the pick to the wake: the chosen title and folder go into the job, while
// the original name is kept next to them.
TEST_F(NewLectureFlowsTest, aTitledFileIsStoredAsAJobWithItsOwnCopyAndHandedToTheUploads)
{
    consent.consented = true;
    const PickedFile picked = givenRecording(QStringLiteral("물리 1강.mp3"));
    files.pickNext(picked);
    dialogs->saveNext(LectureSaveResult { QStringLiteral("물리 1강 정리"), QStringLiteral("f1") });
    uploadMediaFile();

    const std::vector<E> stored = jobs();
    ASSERT_EQ(stored.size(), 1u);
    const E &job = stored.front();
    EXPECT_EQ(job.ownerUserId.value(), u"u1");
    EXPECT_EQ(job.sourceKind.value(), u"pickedFile");
    EXPECT_EQ(job.localState.value(), u"available");
    EXPECT_EQ(job.title, QStringLiteral("물리 1강 정리"));
    EXPECT_EQ(job.pendingFolderId, QStringLiteral("f1"));
    EXPECT_EQ(job.originalFilename, picked.name);
    // A page count belongs to PDFs; a media job leaves it empty.
    EXPECT_FALSE(job.pageCount);
    EXPECT_TRUE(job.localPath.value().startsWith(dataRoot() + u'/')) << "the upload reads the app's own copy";
    // Comparing the bytes shows the copy is complete, not merely present under the data root.
    EXPECT_EQ(test::readBytes(job.localPath), test::readBytes(picked.path));
    EXPECT_TRUE(QFileInfo::exists(picked.path)) << "the picked file stays where it was";
    // The wake may arrive after the flow itself has finished, so the event loop runs until the
    // journal has an entry.
    ASSERT_TRUE(test::spinUntil([this] { return !journal.entries.isEmpty(); }));
    EXPECT_EQ(journal.entries, QStringList { QStringLiteral("Upload.wake(u1)") });
    EXPECT_TRUE(shown.isEmpty());
}

// Each file passes the extension check and gets a title, so the failure comes from the import. The
// first two cases get a message about the file; a session that is not "u1" gets the general one.
TEST_F(NewLectureFlowsTest, aFailedImportSaysWhatIsWrongWithTheFileOrThatItCouldNotBeKept)
{
    consent.consented = true;
    const struct
    {
        const char *what;
        PickedFile picked;
        std::optional<QString> signedIn;
        QString message;
    } cases[] = {
        { "gone meanwhile", { QStringLiteral("gone.mp3"), dir.filePath(QStringLiteral("nowhere/gone.mp3")) },
            QStringLiteral("u1"), QStringLiteral("원본 파일을 찾지 못했어요.") },
        { "empty", given(QStringLiteral("empty.m4a"), {}), QStringLiteral("u1"),
            QStringLiteral("파일이 비어 있거나 손상돼 열 수 없어요.") },
        { "another account", given(QStringLiteral("other.mp3")), QStringLiteral("u2"), kFallback },
        { "signed out", given(QStringLiteral("out.mp3")), std::nullopt, kFallback },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        // Only the session changes. The upload scope stays active for "u1", so "u2" and signed out
        // both disagree with it.
        session.userId = c.signedIn;
        files.pickNext(c.picked);
        dialogs->saveNext(LectureSaveResult { QStringLiteral("제목"), std::nullopt });
        uploadMediaFile();
        EXPECT_EQ(shown, QStringList { c.message });
    }
    // Lets work that is still queued run first; otherwise a late wake would go unnoticed.
    test::drainEvents();
    EXPECT_TRUE(journal.entries.isEmpty()) << "nothing is handed to the uploads";
}

// The question still answers yes, or with a title, but the screen's lifetime has ended by then, so
// the flow must drop the answer without storing, waking or telling anything.
TEST_F(NewLectureFlowsTest, aScreenGoneWhileAskingStoresNothing)
{
    const struct
    {
        const char *what;
        bool consented;
        AskedDialog::Kind goneAt;
    } cases[] = {
        { "at the consent question", false, AskedDialog::Kind::aiConsent },
        { "at the title dialog", true, AskedDialog::Kind::saveLecture },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        consent = {};
        consent.consented = c.consented;
        // The case before destroyed the lifetime, so a new screen is needed before the next flow.
        lifetime = std::make_unique<QObject>();
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run->screen);
        goneWhenAsked(c.goneAt);
        // A yes is queued even though the screen disappears, so an empty record shows that the
        // flow discarded it.
        if (!c.consented)
            dialogs->confirmNext(true);
        files.pickNext(given(QStringLiteral("lecture.mp3")));
        dialogs->saveNext(LectureSaveResult { QStringLiteral("제목"), std::nullopt });
        uploadMediaFile();
        EXPECT_TRUE(consent.kept.isEmpty()) << "an answer the user did not give is not kept";
    }
    test::drainEvents();
    EXPECT_TRUE(jobs().empty());
    EXPECT_TRUE(journal.entries.isEmpty());
    EXPECT_TRUE(shown.isEmpty());
}

// The sheet offers "강의 노트.v2", the name without ".pdf", but the job takes the title and folder the
// sheet returns.
TEST_F(NewLectureFlowsTest, aPickedPdfIsNamedOnTheBookSheetAndStoredWithItsPageCount)
{
    consent.consented = true;
    // Nine bytes of header with its line break plus 500 make the 509 bytes given to the sheet
    // below.
    const PickedFile file = given(QStringLiteral("강의 노트.v2.pdf"), QByteArray("%PDF-1.4\n") + QByteArray(500, 'p'));
    books.pdf = PickedPdf { file.path, file.name, 509, 12 };
    books.choice = BookUploadChoice { QStringLiteral("노트"), QStringLiteral("f2") };
    uploadPdf();

    EXPECT_EQ(books.asked,
        QStringList({ QStringLiteral("pick"), QStringLiteral("sheet 509 강의 노트.v2.pdf 강의 노트.v2 12") }));
    const std::vector<E> stored = jobs();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().title, QStringLiteral("노트"));
    EXPECT_EQ(stored.front().pendingFolderId, QStringLiteral("f2"));
    EXPECT_EQ(stored.front().pageCount, 12);
    EXPECT_EQ(stored.front().sourceKind.value(), u"pickedFile");
    // A PDF wakes the uploads the same way as a media file, possibly after the flow has returned.
    ASSERT_TRUE(test::spinUntil([this] { return !journal.entries.isEmpty(); }));
    EXPECT_EQ(journal.entries, QStringList { QStringLiteral("Upload.wake(u1)") });
    EXPECT_TRUE(files.requests().isEmpty()) << "the book side picks its own file";
}

// Without a picked PDF the sheet must not open at all; a cancelled sheet comes after the pick but
// still leaves no job, wake or message.
TEST_F(NewLectureFlowsTest, aPdfFlowEndsWithoutAFileOrASheetAnswer)
{
    consent.consented = true;
    const PickedFile file = given(QStringLiteral("notes.pdf"), QByteArray("%PDF-1.4\n"));
    const struct
    {
        const char *what;
        std::optional<PickedPdf> pdf;
        QStringList asked;
    } cases[] = {
        { "no PDF picked", std::nullopt, { QStringLiteral("pick") } },
        { "sheet cancelled", PickedPdf { file.path, file.name, 9, 1 },
            { QStringLiteral("pick"), QStringLiteral("sheet 9 notes.pdf notes 1") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        books.asked.clear();
        books.pdf = c.pdf;
        books.choice = std::nullopt;
        uploadPdf();
        EXPECT_EQ(books.asked, c.asked);
    }
    // Runs queued work first, so that the empty journal checked next also covers a late wake.
    test::drainEvents();
    EXPECT_TRUE(jobs().empty());
    EXPECT_TRUE(journal.entries.isEmpty());
    EXPECT_TRUE(shown.isEmpty());
}

} // namespace
} // namespace tavoni
