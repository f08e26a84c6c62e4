/*
 * Drives the resume of imports whose jobs were left acquiring, and checks both the job row and the
 * files on disk. A test writes a source file, part files or both, stores a job that points at
 * them, then runs the resume or the placeholder repair and reads the row back. The importer, the
 * resume and the diagnostics share one account scope, so they agree on who is signed in. A job
 * ends either available with its content at the local path, or missing with a request to choose
 * the file again; jobs outside the pass must keep their row unchanged.
 */
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/interrupted_imports.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folders.h"
#include "platform/async/scaled_timers.h"
#include "platform/ids/random_source.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>

namespace tavoni {
namespace {

using test::readBytes;
using test::writeBytes;

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;

// Imports cut short by the end of the process, over the real local database in a fresh data root.
class InterruptedImportsTest : public test::UploadLedgerTest
{
protected:
    // The base fixture is set up first. Activating the scope then signs in `owner` for the
    // importer, the resume and the diagnostics at once, since all three hold this same scope.
    void SetUp() override
    {
        UploadLedgerTest::SetUp();
        scope.activate(owner);
        ASSERT_TRUE(downloads.isValid());
    }

    /// An import of `sourcePath` that stopped while its job was still acquiring the file.
    E givenInterruptedImport(const QString &mediaJobId, const QString &sourcePath, std::int64_t size = 0,
        const std::function<void(E &)> &change = {})
    {
        // `change` runs last, so a test can override any default set here, including the owner and
        // the source kind. Part files belong to a job by name: the tests build them as the local
        // path plus a number and ".part".
        return givenJob(mediaJobId, [&](E &job) {
            job.ownerUserId = owner;
            job.sourceKind = QStringLiteral("pickedFile");
            job.localState = QStringLiteral("acquiring");
            job.uploadState = QStringLiteral("preparing");
            job.localPath = folders.inboxDir() + u'/' + mediaJobId + QStringLiteral(".mp3");
            job.importSourcePath = sourcePath;
            job.fileSizeBytes = size;
            if (change)
                change(job);
        });
    }

    // Returns when the resume task ends, which need not be when a copy ends: past the time limit
    // the copy can still be running, and the test has to wait for it separately.
    void resume() { test::await(imports.resumeInterruptedImports(owner)); }

    const QString owner = QStringLiteral("u1");
    // The share inbox lives in the system temp folder; each test gets its own so parallel runs never share it.
    QTemporaryDir temp;
    // Has to come after `temp`, whose path it uses, and before any member or call that looks up
    // the temporary folder.
    test::ScopedEnv tempEnv { "TMPDIR", QFile::encodeName(temp.path()) };
    // Three full blocks and 11 bytes more, so a copy must also handle a last block that is not
    // full.
    const QByteArray content = QByteArray(3 * MediaImport::blockBytes + 11, 'c');
    // Created while TMPDIR already points at `temp`, so it lies inside that folder but outside the
    // share inbox; files in it count as the user's own.
    QTemporaryDir downloads;
    // From here on the order of declaration matters: each object takes references to ones declared
    // above it or in the base fixture.
    ids::SystemRandomSource random;
    UploadAccountScope scope;
    AudioAssetStore assets { clock, random, dataRoot() };
    UploadFolders folders { assets };
    UploadDiagnosticService diagnostics { preferences, scope, clock, [] {} };
    MediaImport importer { clock, random, scope, folders, diagnostics };
    InterruptedImports imports { scope, importer, diagnostics };
};

TEST_F(InterruptedImportsTest, aPickedFileIsCopiedAgainAndASharedOneIsMoved)
{
    const QString picked = downloads.filePath(QStringLiteral("picked.mp3"));
    writeBytes(picked, content);
    const QString shared = shareInboxDir() + QStringLiteral("/shared.mp3");
    // One byte longer than the picked file, so mixing up the two sources would show in the content
    // checks below. Both jobs have the source kind "pickedFile"; what sets them apart is the
    // folder their source lies in.
    writeBytes(shared, content + "s");
    // Half-written part files of the run that ended mid-copy; the part-file sweep spares them while the job acquires.
    for (const E &job : { givenInterruptedImport(QStringLiteral("media_picked"), picked),
             givenInterruptedImport(QStringLiteral("media_shared"), shared) })
        writeBytes(job.localPath.value() + QStringLiteral(".7.part"), "half");

    resume();

    for (const char *id : { "media_picked", "media_shared" }) {
        SCOPED_TRACE(id);
        const E job = row(QString::fromLatin1(id));
        EXPECT_EQ(job.localState.value(), u"available");
        EXPECT_EQ(job.uploadState.value(), u"waiting");
    }
    EXPECT_EQ(readBytes(row(QStringLiteral("media_picked")).localPath.value()), content);
    EXPECT_TRUE(QFileInfo::exists(picked)) << "the user's file is copied";
    EXPECT_EQ(readBytes(row(QStringLiteral("media_shared")).localPath.value()), content + "s");
    EXPECT_FALSE(QFileInfo::exists(shared)) << "the app's own copy of a shared file is moved";
    EXPECT_EQ(QDir(folders.inboxDir()).entryList({ QStringLiteral("*.part") }, QDir::Files), QStringList())
        << "the part files of the run that died go with the new copy";
    // The inbox folder itself counts as owned, while a sibling whose name merely starts with the
    // same text does not, so a bare prefix comparison would fail here.
    EXPECT_TRUE(isOwnedShareInboxSource(shareInboxDir()));
    EXPECT_FALSE(isOwnedShareInboxSource(shareInboxDir() + QStringLiteral("_other/a.mp3")));
    EXPECT_FALSE(isOwnedShareInboxSource(QString()));
    EXPECT_FALSE(isOwnedShareInboxSource(QDir::tempPath() + QStringLiteral("/share_inbox/a.mp3")))
        << "the shared temporary folder is nobody's inbox";
}

// The process ended after the source was moved into its part file: the next start finds that part file by its
// recorded size and commits the job without the source.
TEST_F(InterruptedImportsTest, aSourceAlreadyMovedIsFoundInItsPartFile)
{
    // This path is never written, so the content can only come from a part file.
    const QString gone = shareInboxDir() + QStringLiteral("/gone.mp3");
    const E job = givenInterruptedImport(QStringLiteral("media_1"), gone, content.size());
    const QString target = job.localPath.value();
    // Two part files have the recorded size and the same bytes, so the test does not depend on
    // which one is taken. The third has 5 bytes and must not be chosen.
    writeBytes(target + QStringLiteral(".3.part"), content);
    writeBytes(target + QStringLiteral(".4.part"), content);
    writeBytes(target + QStringLiteral(".5.part"), "short");

    resume();

    const E after = row(QStringLiteral("media_1"));
    EXPECT_EQ(after.localState.value(), u"available");
    EXPECT_EQ(readBytes(target), content);
    EXPECT_EQ(QDir(folders.inboxDir()).entryList({ QStringLiteral("*.part") }, QDir::Files), QStringList())
        << "the other part files are deleted";
}

TEST_F(InterruptedImportsTest, anImportThatCannotBeFinishedAsksForTheFileAgain)
{
    // The source is gone and no part file of the recorded size is left.
    const QString gone = downloads.filePath(QStringLiteral("gone.mp3"));
    // The recorded size is that of the full content, so the 4-byte part file below cannot pass for
    // a finished one.
    const E lost = givenInterruptedImport(QStringLiteral("media_lost"), gone, content.size());
    writeBytes(lost.localPath.value() + QStringLiteral(".1.part"), "half");

    resume();

    const E after = row(QStringLiteral("media_lost"));
    EXPECT_EQ(after.localState.value(), u"missing");
    EXPECT_EQ(after.actionRequiredReason.value(), u"reselectRequired");
    // The sentence in brackets gives the reason, here that the source was not found; the time
    // limit test expects the text for an unknown problem instead.
    EXPECT_EQ(after.lastError, u"선택했던 파일을 다시 선택해 주세요. (원본 파일을 찾지 못했어요.)");
    EXPECT_EQ(QDir(folders.inboxDir()).entryList({ QStringLiteral("*.part") }, QDir::Files), QStringList());
}

TEST_F(InterruptedImportsTest, aResumeOutlastingItsLimitGivesTheJobBackToTheUser)
{
    const QString picked = downloads.filePath(QStringLiteral("slow.mp3"));
    writeBytes(picked, content);
    givenInterruptedImport(QStringLiteral("media_1"), picked);
    // Half an hour passes in a few milliseconds, and each block of the copy takes longer than that.
    async::ScaledTime time(1'000'000.0);
    // At this scale half an hour is 1800 s / 1,000,000 = 1.8 ms, while the three full blocks alone
    // sleep for 15 ms, so the limit runs out first.
    importer.setBlockHook([](std::int64_t) { std::this_thread::sleep_for(5ms); });

    resume();

    const E after = row(QStringLiteral("media_1"));
    EXPECT_EQ(after.localState.value(), u"missing");
    EXPECT_EQ(after.lastError, u"선택했던 파일을 다시 선택해 주세요. (알 수 없는 문제로 복사하지 못했어요.)");
    // The copy that ran on sees its job moved on, gives up and removes its part file.
    EXPECT_TRUE(test::spinUntil(
        [&] { return QDir(folders.inboxDir()).entryList({ QStringLiteral("*.part") }, QDir::Files).isEmpty(); }, 5s));
    // Cleared only after the wait above, because the copy that outlived the resume may still call
    // the hook.
    importer.setBlockHook({});
}

TEST_F(InterruptedImportsTest, anotherAccountsJobOrOneBeingDeletedIsNeverResumed)
{
    const QString picked = downloads.filePath(QStringLiteral("picked.mp3"));
    writeBytes(picked, content);
    // The source exists and could be copied, so only the owner, or the deletion state of the next
    // job, can hold the resume back.
    const E other = givenInterruptedImport(
        QStringLiteral("media_other"), picked, 0, [](E &job) { job.ownerUserId = QStringLiteral("u2"); });
    const E deleting = givenInterruptedImport(QStringLiteral("media_deleting"), picked, 0,
        [](E &job) { job.deletionState = QStringLiteral("localDeletePending"); });

    resume();

    // Comparing all fields catches any write to the row, not just a changed state.
    EXPECT_EQ(fieldsOf(row(QStringLiteral("media_other"))), fieldsOf(other));
    EXPECT_EQ(fieldsOf(row(QStringLiteral("media_deleting"))), fieldsOf(deleting));
}

TEST_F(InterruptedImportsTest, aSharedFileWhoseCopyNeverBeganAsksToBeSharedAgain)
{
    const E placeholder = givenInterruptedImport(QStringLiteral("media_shared"), QString(), 0, [](E &job) {
        job.sourceKind = QStringLiteral("sharedFile");
        job.importSourcePath.reset();
    });
    // Differs from the placeholder in its source kind alone: it too is acquiring with no source
    // path, yet must stay as it is.
    const E picked = givenInterruptedImport(
        QStringLiteral("media_picked"), QString(), 0, [](E &job) { job.importSourcePath.reset(); });

    imports.repairOrphanedSharedPlaceholders();

    const E after = row(QStringLiteral("media_shared"));
    EXPECT_EQ(after.localState.value(), u"missing");
    EXPECT_EQ(after.uploadState.value(), u"actionRequired");
    EXPECT_EQ(after.actionRequiredReason.value(), u"reselectRequired");
    EXPECT_EQ(after.lastError, u"공유받은 파일을 가져오지 못했어요. (알 수 없는 문제로 복사하지 못했어요.)");
    EXPECT_EQ(fieldsOf(row(QStringLiteral("media_picked"))), fieldsOf(picked)) << "only shared files are closed";
    EXPECT_FALSE(imports.markSharedImportFailed(QStringLiteral("media_shared"), std::nullopt, owner))
        << "a closed placeholder is no placeholder any more";
    (void)placeholder;
}

} // namespace
} // namespace tavoni
