/*
 * These tests cover how an outside audio file becomes an upload job. Hand-built byte sequences go
 * through the check that rejects missing, empty or unfinished files. Then an importer copies or
 * moves real files into the private inbox while a database row records its progress. The fixture
 * shares one account scope, asset store, folder helper and diagnostic log, and the account has to
 * be active before an import starts. Hooks run between copied blocks, so a test can grow the
 * source, switch accounts or cancel the job at an exact point. The last tests pin the wording
 * rules for failures and the limits on which local files may be deleted.
 */
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_file_check.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_ledger_error.h"
#include "platform/ids/random_source.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

namespace tavoni {
namespace {

using test::readBytes;
using test::writeBytes;

using E = MediaUploadJobEntity;

// Writes the low `bytes` bytes of the value, most significant first, as MP4 box headers need. With
// bytes = 4 the shift runs 24, 16, 8, 0, so 48 comes out as 00 00 00 30. Higher bits that don't
// fit are dropped.
QByteArray bigEndian(quint64 value, int bytes)
{
    // The shift is a signed int on purpose: the loop ends when it goes below zero, which an
    // unsigned counter could never do.
    QByteArray out;
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
    return out;
}

/// A top-level box with its 32-bit size (or `declared` in its place).
QByteArray box(const char *type, const QByteArray &body = {}, std::optional<quint32> declared = std::nullopt)
{
    // The size field counts its own 8-byte header: a 40-byte body gives 48. The explicit length of
    // 4 keeps the type to its four letters. A declared size changes the header alone and never the
    // bytes that follow, which is how the broken boxes below are made.
    return bigEndian(declared.value_or(quint32(8 + body.size())), 4) + QByteArray(type, 4) + body;
}

/// A box in the 64-bit size form: size field 1, then the real size (or `declared`).
QByteArray largeBox(const char *type, const QByteArray &body, std::optional<qint64> declared = std::nullopt)
{
    // The header is 16 bytes here, 4 for the marker, 4 for the type and 8 for the real size, so a
    // 200-byte body declares 216. A negative declared size is cast to unsigned and written in
    // two's complement: -5 becomes ff ff ff ff ff ff ff fb.
    return bigEndian(1, 4) + QByteArray(type, 4) + bigEndian(quint64(declared.value_or(16 + body.size())), 8) + body;
}

// An MP4 counts as finished when the walk over its top-level boxes reaches a moov, before or after
// mdat. A file that opens with ftyp but whose walk ends without one is Unfinalized. Data that is
// no MP4 at all, such as ADTS or tagged MP3, has to pass as Usable, because the check must not
// refuse formats it can't walk.
TEST(MediaFileCheck, TheBoxWalkTellsAnUnfinishedMp4FromAFinishedOneAndOtherFormats)
{
    QTemporaryDir dir;
    const QByteArray ftyp = box("ftyp", "M4A \0\0\0\0isomM4A ");
    // The bodies are filler letters, so a walk that steps wrongly into a body finds no valid box
    // type there. Their sizes differ (48 and 308 bytes with headers), which makes a wrong step
    // land off a boundary.
    const QByteArray moov = box("moov", QByteArray(40, 'm'));
    const QByteArray mdat = box("mdat", QByteArray(300, 'd'));
    // Several rows put a valid moov behind a damaged box. They expect Unfinalized, which proves
    // the walk stops at the damage instead of searching onwards for a moov.
    const struct
    {
        const char *what;
        QByteArray bytes;
        MediaFileVerdict verdict;
    } cases[] = {
        { "ftyp and mdat to the end", ftyp + mdat, MediaFileVerdict::Unfinalized },
        { "mdat of size 0 runs to the end", ftyp + box("mdat", QByteArray(300, 'd'), 0u),
            MediaFileVerdict::Unfinalized },
        { "moov after mdat", ftyp + mdat + moov, MediaFileVerdict::Usable },
        { "moov before mdat", ftyp + moov + mdat, MediaFileVerdict::Usable },
        { "a 64-bit size is skipped by its 64-bit value", ftyp + largeBox("mdat", QByteArray(200, 'd')) + moov,
            MediaFileVerdict::Usable },
        { "a negative 64-bit size ends the walk", ftyp + largeBox("mdat", QByteArray(200, 'd'), -5) + moov,
            MediaFileVerdict::Unfinalized },
        { "an ftyp declaring 4 bytes ends the walk", box("ftyp", QByteArray(20, 'f'), 4u) + moov,
            MediaFileVerdict::Unfinalized },
        // Walking on by 4 bytes would read a "moov" header out of the short box's own bytes.
        { "a box declaring less than its header", ftyp + bigEndian(4, 4) + bigEndian(8, 4) + QByteArray("moov") + moov,
            MediaFileVerdict::Unfinalized },
        { "a box running past the end", ftyp + box("mdat", QByteArray(30, 'd'), 5000u) + moov,
            MediaFileVerdict::Unfinalized },
        { "a header cut short", ftyp + QByteArray("\0\0\0", 3), MediaFileVerdict::Unfinalized },
        { "ADTS audio", QByteArray::fromHex("fff15080") + QByteArray(300, '\x21'), MediaFileVerdict::Usable },
        { "MP3 with a tag", QByteArray("ID3\x04\0\0\0\0\0\0", 10) + QByteArray(300, 'p'), MediaFileVerdict::Usable },
        { "moov alone", moov, MediaFileVerdict::Usable },
        { "empty", QByteArray(), MediaFileVerdict::Empty },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own numbered file, so no leftover bytes from a longer earlier case
        // can affect a shorter one. The extension stays .m4a even for the ADTS and MP3 rows, so
        // the verdict has to come from the content.
        const QString path = dir.filePath(QString::number(++n) + QStringLiteral(".m4a"));
        writeBytes(path, c.bytes);
        const MediaFileInspection inspection = inspectMediaFile(path);
        EXPECT_EQ(inspection.verdict, c.verdict);
        // The size is reported for rejected files too, and it is the real length on disk, not a
        // length declared in a box.
        EXPECT_EQ(inspection.sizeBytes, c.bytes.size());
    }
    // A path with no file is told apart from an empty file by its verdict, since both report size
    // 0.
    EXPECT_EQ(inspectMediaFile(dir.filePath(QStringLiteral("none"))).verdict, MediaFileVerdict::Missing);
    EXPECT_EQ(inspectMediaFile(dir.filePath(QStringLiteral("none"))).sizeBytes, 0);
}

// Supplies a working importer on top of the ledger fixture, with the account u1 already active.
// The tests reach it through importFrom for a whole import, or call copyExternalIntoJob themselves
// when they need to set up the job row first.
class MediaImportTest : public test::UploadLedgerTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, then the account is activated. Without an active owner the
        // import would be refused, as the test with account u2 shows.
        UploadLedgerTest::SetUp();
        scope.activate(owner);
    }

    QString downloads(const QString &name) const { return dir.filePath(QStringLiteral("Downloads/")) + name; }

    QString inbox() const { return dataRoot() + QStringLiteral("/media_inbox"); }

    // Lists the unfinished copies. The tests use it both ways: a part file must be there while
    // blocks are written, and none may be left after success or failure.
    QStringList partFiles() const { return QDir(inbox()).entryList({ QStringLiteral("*.part") }, QDir::Files); }

    // Runs a complete import and waits for it on the test's event loop. Folder, title and source
    // kind are fixed, so the tests vary just the source path and, if they wish, the display name.
    E importFrom(const QString &source, const QString &name = QStringLiteral("lecture.mp3"))
    {
        return test::await(importer.importExternalFile(QStringLiteral("folder_1"), name, owner,
            MediaJobSourceKind::PickedFile, source, QStringLiteral("제목"), std::nullopt));
    }

    /// Runs the import and answers the error it ends with, or none.
    template<typename Error> std::optional<Error> importFailure(const QString &source)
    {
        // Catches the requested error type alone. A different exception leaves the helper and
        // fails the test, so an import that breaks for the wrong reason isn't mistaken for the
        // expected failure.
        try {
            importFrom(source);
        } catch (const Error &error) {
            return error;
        }
        return std::nullopt;
    }

    // Reads the row back from the database instead of using the importer's return value, so it
    // also works from inside a block hook and after an import that threw. If there is no row it
    // records a failure and returns an empty entity, which avoids reading the front of an empty
    // vector.
    E onlyJob() const
    {
        const std::vector<E> all = LocalDatabase::instance().collection<E>().query().findAll();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? E() : all.front();
    }

    QList<QJsonObject> diagnostics() { return test::await(diagnosticService.readRecentEventsForTest()); }

    const QString owner = QStringLiteral("u1");
    // Declaration order matters from here on, because members are built in that order: the store
    // takes the random source, the folders take the store, and the importer takes the scope, the
    // folders and the diagnostic service.
    ids::SystemRandomSource random;
    UploadAccountScope scope;
    AudioAssetStore store { clock, random, dataRoot() };
    UploadFolders folders { store };
    UploadDiagnosticService diagnosticService { preferences, scope, clock, [] {} };
    MediaImport importer { clock, random, scope, folders, diagnosticService };
    // Three full blocks and a 123-byte rest, so the copy loop runs more than once and has to
    // handle a short last block. The hooks rely on there being further blocks after the first.
    const QByteArray content = QByteArray(3 * MediaImport::blockBytes + 123, 'x');
};

// Follows a picked file through the whole import: while blocks are written the job is `acquiring`
// and a part file exists, and afterwards it is `available` and `waiting`, with the finished file
// under the job's own name.
TEST_F(MediaImportTest, APickedFileIsCopiedIntoThePrivateInboxAndMadeUploadable)
{
    const QString source = downloads(QStringLiteral("lecture.mp3"));
    writeBytes(source, content);
    QStringList partsSeen;
    // These checks have to sit in the hook, since the states they look at are gone once the import
    // returns: the part file is renamed or removed and the job is no longer in flight.
    importer.setBlockHook([&](std::int64_t) {
        partsSeen += partFiles();
        EXPECT_EQ(importer.inFlightImportJobIds().size(), 1);
        EXPECT_EQ(onlyJob().localState.value(), u"acquiring") << "nothing claims the job while it is copied";
    });
    const E job = importFrom(source);

    EXPECT_EQ(job.localState.value(), u"available");
    EXPECT_EQ(job.uploadState.value(), u"waiting");
    EXPECT_EQ(job.sourceKind.value(), u"pickedFile");
    // The source path is kept on the row just while the copy is pending; a finished job must not
    // point back at the user's file.
    EXPECT_FALSE(job.importSourcePath);
    EXPECT_EQ(job.fileSizeBytes, content.size());
    EXPECT_EQ(job.title, QStringLiteral("제목"));
    EXPECT_EQ(job.pendingFolderId, QStringLiteral("folder_1"));
    EXPECT_EQ(job.localPath.value(), inbox() + QLatin1Char('/') + job.mediaJobId.value() + QStringLiteral(".mp3"));
    EXPECT_EQ(readBytes(job.localPath), content);
    // In Qt's permission flags the mask 0x0077 covers read, write and execute for group (0x0070)
    // and others (0x0007), so a zero result means neither has access.
    EXPECT_EQ(QFileInfo(job.localPath).permissions() & 0x0077, 0) << "the copy is readable by its user only";
    EXPECT_EQ(
        QFile::permissions(inbox()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
    EXPECT_TRUE(QFileInfo::exists(source)) << "a picked file stays where it was";
    EXPECT_TRUE(partFiles().isEmpty());
    EXPECT_TRUE(importer.inFlightImportJobIds().isEmpty());
    // Guards the call to first() below, and shows that the hook ran at all. Without it the
    // expectations inside the hook could be skipped unnoticed.
    ASSERT_FALSE(partsSeen.isEmpty());
    EXPECT_TRUE(partsSeen.first().startsWith(job.mediaJobId.value() + QStringLiteral(".mp3.")));

    // A second copy in the same run writes another part file.
    const QString other = downloads(QStringLiteral("again.mp3"));
    writeBytes(other, content);
    partsSeen.clear();
    importer.setBlockHook([&](std::int64_t) { partsSeen += partFiles(); });
    const E second = importFrom(other);
    ASSERT_FALSE(partsSeen.isEmpty());
    // Takes the second-to-last dot-separated piece of the part name: "media_9.mp3.2.part" gives
    // "2". toInt answers 0 for text that is no number, so the check for more than 0 also fails if
    // the name loses its counter.
    const auto counterOf = [](const QString &part) { return part.section(QLatin1Char('.'), -2, -2).toInt(); };
    EXPECT_GT(counterOf(partsSeen.first()), 0);
    EXPECT_NE(second.localPath.value(), job.localPath.value());
} // namespace

// The extension comes from the display name if it has one, with its case kept, then from the
// source path, and otherwise it is "bin". In the last row the dot belongs to the folder "x.d", not
// to the file "b", so it must not count.
TEST_F(MediaImportTest, TheCopyIsNamedAfterTheJobWithTheBestExtensionAtHand)
{
    EXPECT_EQ(MediaImport::inboxFileName("media_1", "a.M4A", "/x/b.mp3"), u"media_1.M4A");
    EXPECT_EQ(MediaImport::inboxFileName("media_1", "a", "/x/b.mp3"), u"media_1.mp3");
    EXPECT_EQ(MediaImport::inboxFileName("media_1", "a", "/x.d/b"), u"media_1.bin");
}

// The file check and the account check both have to come before the row is written. A refused
// import would otherwise leave a job behind that can never be uploaded, so the test ends by
// counting zero rows.
TEST_F(MediaImportTest, AnUnusableSourceOrAnotherAccountStoresNoJob)
{
    writeBytes(downloads(QStringLiteral("empty.m4a")), {});
    writeBytes(downloads(QStringLiteral("cut.m4a")), box("ftyp", "M4A ") + box("mdat", QByteArray(100, 'd')));
    EXPECT_EQ(importFailure<UnusableMediaFileException>(downloads(QStringLiteral("empty.m4a")))->verdict(),
        MediaFileVerdict::Empty);
    EXPECT_EQ(importFailure<UnusableMediaFileException>(downloads(QStringLiteral("cut.m4a")))->verdict(),
        MediaFileVerdict::Unfinalized);
    EXPECT_EQ(importFailure<UnusableMediaFileException>(downloads(QStringLiteral("none.m4a")))->verdict(),
        MediaFileVerdict::Missing);

    writeBytes(downloads(QStringLiteral("fine.mp3")), content);
    // The file is fine this time and the import still names u1 as owner, but u2 is active. The
    // refusal can therefore come from the account alone.
    scope.activate(QStringLiteral("u2"));
    const std::optional<MediaImportFileError> foreign
        = importFailure<MediaImportFileError>(downloads(QStringLiteral("fine.mp3")));
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->message(), u"로그인 계정이 바뀌어 파일 준비를 멈춰습니다.");
    EXPECT_EQ(count<E>(), 0);
}

// Here the job row already exists when the failure is noticed, so unlike an unusable source it
// isn't discarded. It is turned into a request to pick the file again, with the part file removed
// and the stored source path cleared.
TEST_F(MediaImportTest, ASourceThatGrowsDuringTheCopyAsksForTheFileAgain)
{
    const QString source = downloads(QStringLiteral("growing.mp3"));
    writeBytes(source, content);
    importer.setBlockHook([&](std::int64_t copied) {
        // True for the first block alone, so the source grows exactly once. The import began with
        // 3 blocks + 123 bytes, and the file now holds 1000 more, which the size comparison at the
        // end has to notice.
        if (copied == MediaImport::blockBytes) {
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(QByteArray(1000, 'y'));
        }
    } // namespace tavoni
    );
    const std::optional<MediaImportFileError> failure = importFailure<MediaImportFileError>(source);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), u"복사된 파일 크기가 원본과 다릅니다.");

    const E job = onlyJob();
    EXPECT_EQ(job.localState.value(), u"missing");
    EXPECT_EQ(job.uploadState.value(), u"actionRequired");
    EXPECT_EQ(job.actionRequiredReason.value(), u"reselectRequired");
    EXPECT_EQ(job.originalDurability.value(), u"reselectRequired");
    // The text joins a fixed request with the short summary for the failure. The exception's own
    // wording is classified as size_mismatch, and the summary of that class is what stands in the
    // brackets.
    EXPECT_EQ(job.lastError, u"선택했던 파일을 다시 선택해 주세요. (파일 복사 중 크기가 달라졌어요.)");
    EXPECT_FALSE(job.importSourcePath);
    EXPECT_TRUE(partFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(job.localPath));
    EXPECT_TRUE(importer.inFlightImportJobIds().isEmpty());

    const QList<QJsonObject> events = diagnostics();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].value(QStringLiteral("event_name")).toString(), u"import_copy_failed");
    // The same classification gives the diagnostic result, so changing the exception's wording can
    // change both this event and the text shown to the user.
    EXPECT_EQ(events[0].value(QStringLiteral("result")).toString(), u"size_mismatch");
    EXPECT_EQ(events[0].value(QStringLiteral("media_job_id")).toString(), job.mediaJobId.value());
}

// Interrupts a running copy after its first block in three ways. An account change is noticed
// before the next block, while a deletion shows up later, when the job can no longer be moved on.
// In each case neither part file nor finished copy may remain, and the source has to stay.
TEST_F(MediaImportTest, AnAccountChangeOrACancelledJobStopsTheCopyAndRemovesThePart)
{
    const struct
    {
        const char *what;
        std::function<void()> during;
        QString message;
        /// The copy stops before its next block instead of running to the end first.
        bool stopsAtOnce;
    } cases[] = {
        { "another account", [this] { scope.activate(QStringLiteral("u2")); },
            QStringLiteral("계정이 바뀌어 파일 복사를 멈춰습니다."), true },
        { "signed out", [this] { scope.beginQuiesce(QStringLiteral("u1")); },
            QStringLiteral("계정이 바뀌어 파일 복사를 멈춰습니다."), true },
        { "job deleted",
            [this] {
                // Changes the row behind the importer's back, as a delete request from elsewhere
                // in the app would. The importer has to find this in the database, since nothing
                // tells it directly.
                E job = onlyJob();
                job.deletionState = QStringLiteral("deleteRequested");
                stored(job);
            },
            QStringLiteral("파일 복사 중 작업이 취소됐어요."), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts with an empty collection, because onlyJob expects exactly one row and
        // the previous round left its own. The owner is activated again too, since the first two
        // cases take the scope away from u1.
        LocalDatabase::instance().writeTxn(
            [](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().clear(txn); });
        scope.activate(owner);
        const QString source = downloads(QStringLiteral("lecture.mp3"));
        writeBytes(source, content);
        int blocks = 0;
        importer.setBlockHook([&](std::int64_t) {
            EXPECT_EQ(partFiles().size(), 1);
            // The interruption happens once, at the first block. Counting goes on after it, and
            // the count shows whether the copy stopped there or continued.
            if (++blocks == 1)
                c.during();
        });
        std::optional<QString> message;
        try {
            importFrom(source);
        } catch (const MediaImportFileError &error) {
            // Two error types are accepted because the account cases and the deletion are noticed
            // in different places. If nothing is thrown the message stays unset, which compares
            // unequal to the expected text and fails the case.
            message = error.message();
        } catch (const UploadLedgerStateError &error) {
            message = error.message();
        }
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(blocks == 1, c.stopsAtOnce) << blocks;
        EXPECT_TRUE(partFiles().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(onlyJob().localPath));
        EXPECT_TRUE(QFileInfo::exists(source));
    }
}

// With the last argument true the source is consumed, so after the move the inbox holds the sole
// copy of the user's data. A later failure must put it back before cleaning up, or the file would
// be lost.
TEST_F(MediaImportTest, AMovedSourceSurvivesAFailureAfterTheMove)
{
    const QString source = downloads(QStringLiteral("shared.mp3"));
    writeBytes(source, content);
    const E job = givenJob(QStringLiteral("media_1"), [&](E &row) {
        row.localState = QStringLiteral("acquiring");
        row.importSourcePath = source;
        row.localPath = folders.inboxDir() + QStringLiteral("/media_1.mp3");
    });
    const UploadAccountScopeToken token = *scope.capture(owner);
    // Asking for one byte more than the file has makes the size check fail, and that check comes
    // after the move. The same job is then run again with the right size, which also shows that
    // the first failure left the row in a state that allows a retry.
    EXPECT_THROW(test::await(importer.copyExternalIntoJob(token, content.size() + 1, job.mediaJobId, source, true)),
        MediaImportFileError);
    EXPECT_EQ(readBytes(source), content) << "the only copy went back where it came from";
    EXPECT_TRUE(partFiles().isEmpty());

    const E moved = test::await(importer.copyExternalIntoJob(token, content.size(), job.mediaJobId, source, true));
    EXPECT_EQ(moved.localState.value(), u"available");
    EXPECT_EQ(readBytes(moved.localPath), content);
    EXPECT_FALSE(QFileInfo::exists(source)) << "a consumed source is moved, not copied";
}

// A rename can't cross file systems, so a consumed source on another volume has to fall back to
// copying its blocks. The outcome must be the same available job as after a move.
TEST_F(MediaImportTest, AConsumedSourceOnAnotherVolumeIsCopiedBlockByBlock)
{
    const auto deviceOf = [](const QString &path) {
        struct stat info
        {
        };
        // Two paths are on the same volume when their device numbers match. A failed stat answers
        // 0.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : dev_t(0);
    };
    QTemporaryDir otherVolume(QStringLiteral("/dev/shm/tavoni-import-XXXXXX"));
    // On a machine where the two folders share a device, or the second can't be created, a plain
    // move would succeed and the fallback would never run. The test is then skipped, not passed.
    if (!otherVolume.isValid() || deviceOf(otherVolume.path()) == deviceOf(dataRoot()))
        GTEST_SKIP() << "no second volume at hand";
    const QString source = otherVolume.filePath(QStringLiteral("shared.mp3"));
    writeBytes(source, content);
    const E job = givenJob(QStringLiteral("media_1"), [&](E &row) {
        row.localState = QStringLiteral("acquiring");
        row.importSourcePath = source;
        row.localPath = folders.inboxDir() + QStringLiteral("/media_1.mp3");
    });
    QList<MediaImport::Step> steps;
    importer.setStepHook([&](MediaImport::Step step) { steps.append(step); });

    const E copied = test::await(
        importer.copyExternalIntoJob(*scope.capture(owner), content.size(), job.mediaJobId, source, true));

    EXPECT_EQ(copied.localState.value(), u"available");
    EXPECT_EQ(readBytes(copied.localPath), content);
    // The content alone can't show which way was taken, so the recorded steps have to: no move,
    // and at least one block written.
    EXPECT_FALSE(steps.contains(MediaImport::Step::sourceMoved));
    EXPECT_TRUE(steps.contains(MediaImport::Step::blockWritten));
}

// Classes are tried in a fixed order and the first match wins, which matters for texts that fit
// several. "No Such File or directory, size 0" also mentions a size but is source_missing, and
// "Bad SIZE (errno 5)" also holds an errno but is size_mismatch. The odd capitals show that case
// is ignored. No text, empty text and unmatched text all end as unknown.
TEST(MediaImportFailures, AFailureTextFallsIntoTheFirstClassWhoseFragmentItHolds)
{
    const struct
    {
        std::optional<QString> text;
        const char *kind;
        QString summary;
    } cases[] = {
        { std::nullopt, "unknown", QStringLiteral("알 수 없는 문제로 복사하지 못했어요.") },
        { QString(), "unknown", QStringLiteral("알 수 없는 문제로 복사하지 못했어요.") },
        { QStringLiteral("선택한 원본 파일에 접근할 수 없습니다."), "source_missing",
            QStringLiteral("원본 파일을 찾지 못했어요.") },
        { QStringLiteral("No Such File or directory, size 0"), "source_missing",
            QStringLiteral("원본 파일을 찾지 못했어요.") },
        { QStringLiteral("Permission denied"), "source_missing", QStringLiteral("원본 파일을 찾지 못했어요.") },
        { QStringLiteral("파일이 비어 있습니다."), "file_invalid",
            QStringLiteral("파일이 비어 있거나 손상돼 열 수 없어요.") },
        { QStringLiteral("손상된 크기"), "file_invalid", QStringLiteral("파일이 비어 있거나 손상돼 열 수 없어요.") },
        { QStringLiteral("복사된 파일 크기가 원본과 다릅니다."), "size_mismatch",
            QStringLiteral("파일 복사 중 크기가 달라졌어요.") },
        { QStringLiteral("Bad SIZE (errno 5)"), "size_mismatch", QStringLiteral("파일 복사 중 크기가 달라졌어요.") },
        { QStringLiteral("FileSystemException: write failed"), "io_error",
            QStringLiteral("기기 저장공간 문제로 복사하지 못했어요.") },
        { QStringLiteral("파일을 쓰지 못했습니다: disk full (errno 28)"), "io_error",
            QStringLiteral("기기 저장공간 문제로 복사하지 못했어요.") },
        { QStringLiteral("OS Error 28"), "io_error", QStringLiteral("기기 저장공간 문제로 복사하지 못했어요.") },
        { QStringLiteral("계정이 바뀌어 파일 복사를 멈춰습니다."), "unknown",
            QStringLiteral("알 수 없는 문제로 복사하지 못했어요.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(MediaImport::classifyImportFailureMessage(c.text), QString::fromLatin1(c.kind));
        EXPECT_EQ(MediaImport::summarizeImportFailureForUser(c.text), c.summary);
    }
}

// Deletion is limited by where a path really leads, not by how it is spelled. Files in the inbox
// and the old recordings folder may go, together with their companions; downloads, files the asset
// store keeps and targets behind links must survive.
TEST_F(MediaImportTest, DeletingAnOwnedCopyReachesOnlyTheAppsOwnInboxAndRecordings)
{
    const QString copy = folders.inboxDir() + QStringLiteral("/media_1.mp3");
    // Deleting the copy has to take its part file and its pending note along, or they would stay
    // in the inbox with no job to remove them.
    const QStringList companions { copy, copy + QStringLiteral(".part"), copy + QStringLiteral(".pending.json") };
    for (const QString &path : companions)
        writeBytes(path, "a");
    const QString recording = folders.recordingsDir() + QStringLiteral("/old.m4a");
    writeBytes(recording, "r");
    EXPECT_EQ(QFile::permissions(folders.recordingsDir()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    const QString download = downloads(QStringLiteral("keep.mp3"));
    writeBytes(download, "d");
    const MediaAssetEntity asset = store.createRecordingAsset(owner);
    const QString capture = store.captureFileForAsset(asset.assetId, owner);
    writeBytes(capture, "c");
    // A link inside the inbox, to a file and to a folder outside.
    const QString outside = downloads(QStringLiteral("outside/secret.mp3"));
    writeBytes(outside, "s");
    // Both links lie inside the inbox by name but lead out of it. A check on the path's text alone
    // would accept them and could delete the user's own file.
    ASSERT_TRUE(QFile::link(outside, inbox() + QStringLiteral("/link.mp3")));
    ASSERT_TRUE(QFile::link(QFileInfo(outside).path(), inbox() + QStringLiteral("/linked")));
    const QString protectedInInbox = inbox() + QStringLiteral("/protected.m4a");
    writeBytes(protectedInInbox, "p");
    // Registers the file with the asset store, so its place in the inbox is no longer enough to
    // allow deletion.
    store.importLegacyPath(protectedInInbox, owner);
    folders.deleteOwnedLocalCopy(protectedInInbox);
    EXPECT_TRUE(QFileInfo::exists(protectedInInbox)) << "an asset's file stays while the store keeps it";

    for (const QString &path :
        { download, capture, inbox() + QStringLiteral("/link.mp3"), inbox() + QStringLiteral("/linked/secret.mp3"),
            inbox() + QStringLiteral("/../media_inbox/linked/secret.mp3") }) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(folders.isOwnedLocalPath(path));
        // Called even though the path was just reported as not owned: deletion has to make that
        // check itself and do nothing, since a caller may not have asked first.
        folders.deleteOwnedLocalCopy(path);
    }
    EXPECT_TRUE(QFileInfo::exists(download));
    EXPECT_TRUE(QFileInfo::exists(capture));
    EXPECT_TRUE(QFileInfo::exists(outside));
    // The link itself has to survive as well, not just the file it points to.
    EXPECT_TRUE(QFileInfo(inbox() + QStringLiteral("/link.mp3")).isSymLink());

    EXPECT_TRUE(folders.isOwnedLocalPath(copy));
    // The "/./" spelling names the same file as `copy`, so a harmless detour in the path must not
    // prevent deletion, while the "/../" detour above must not enable it.
    folders.deleteOwnedLocalCopy(inbox() + QStringLiteral("/./media_1.mp3"));
    for (const QString &path : companions)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    folders.deleteOwnedLocalCopy(recording);
    EXPECT_FALSE(QFileInfo::exists(recording));
    EXPECT_FALSE(folders.isOwnedLocalPath(QString()));
    EXPECT_FALSE(folders.isOwnedLocalPath(dataRoot() + QStringLiteral("/audio_assets/x.m4a")))
        << "the asset store deletes its own files";
}

} // namespace
} // namespace tavoni
