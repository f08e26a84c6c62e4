/*
 * Checks how MediaFileReplacement swaps the file behind an upload job, using the real database and
 * real files. A test stores a job that asks for its file again, calls replaceExternalFile with a
 * picked source, and then compares the job row, the copies on disk and, where there is one, the
 * asset the job was pinned to. The importer copies block by block, and a hook called during the
 * copy lets a test change the source or the job midway. Refusals arrive as UploadLedgerStateError
 * and failed copies as MediaImportFileError.
 */
#include "app/data/media_asset_entity.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_file_replacement.h"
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

namespace tavoni {
namespace {

using test::readBytes;
using test::writeBytes;

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;

// The replacement of a job's file over the real local database in a fresh data root.
class MediaFileReplacementTest : public test::UploadLedgerTest
{
protected:
    // The base fixture is set up first, and the account must be active because jobs of another
    // owner are refused. The source is three full blocks and five bytes, so a copy takes several
    // steps and ends on a partial block.
    void SetUp() override
    {
        UploadLedgerTest::SetUp();
        scope.activate(owner);
        writeBytes(source, QByteArray(3 * MediaImport::blockBytes + 5, 'n'));
    }

    /// A job asking for its file again, whose old copy lies in the inbox.
    E givenJobToReplace(const std::function<void(E &)> &change = {})
    {
        // The job id is fixed, so a test that needs a second job under it has to remove the first
        // row.
        const QString old = folders.inboxDir() + QStringLiteral("/media_1.mp3");
        writeBytes(old, "old copy");
        return givenJob(QStringLiteral("media_1"), [&](E &job) {
            job.sourceKind = QStringLiteral("pickedFile");
            job.localPath = old;
            job.localState = QStringLiteral("missing");
            job.uploadState = QStringLiteral("actionRequired");
            job.actionRequiredReason = QStringLiteral("reselectRequired");
            job.title = QStringLiteral("경제학 3주차");
            // Attempt id, upload id, generation, chunk count and error are filled with leftovers
            // of an earlier try, so a test can see that the replacement clears them.
            job.processingAttemptId = QStringLiteral("pa_old");
            job.serverUploadId = QStringLiteral("up_old");
            job.sessionGeneration = 3;
            job.uploadedChunks = 2;
            job.totalChunks = 4;
            job.lastError = QStringLiteral("선택했던 파일을 다시 선택해 주세요.");
            // The change runs last, so a case can override any of the values set above.
            if (change)
                change(job);
        });
    }

    /// givenJobToReplace on the asset whose file is `file`, pinned to it.
    E givenJobOnAsset(const QString &assetId, const QString &file)
    {
        // The inbox copy is still written, but the job points at the asset's file instead. The pin
        // comes after the job is stored because it needs the job's id.
        const E job = givenJobToReplace([&](E &row) {
            row.assetId = assetId;
            row.localPath = file;
        });
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { assets.pinForJobInTxn(txn, assetId, job.mediaJobId.value(), owner); });
        return job;
    }

    /// The message the replacement of the job ends with, or none when it succeeded.
    std::optional<QString> refusalOf(const QString &title = {})
    {
        // Catches state refusals alone. Any other exception, such as a failed copy, passes through
        // and fails the test that did not expect it.
        try {
            test::await(
                replacement.replaceExternalFile(QStringLiteral("media_1"), QStringLiteral("new.mp3"), source, title));
            return std::nullopt;
        } catch (const UploadLedgerStateError &error) {
            return error.message();
        }
    }

    const QString owner = QStringLiteral("u1");
    // Lies beside the data root and not in it, like a file picked from elsewhere on the device.
    const QString source = dataRoot() + QStringLiteral("/../downloads/new.mp3");
    ids::SystemRandomSource random;
    UploadAccountScope scope;
    // Members are built in the order they are declared, and each of these takes references to
    // earlier ones: folders needs assets, the importer needs folders, and the replacement needs
    // the importer. Moving one up would hand out an object that is not built yet.
    AudioAssetStore assets { clock, random, dataRoot() };
    UploadFolders folders { assets };
    UploadDiagnosticService diagnostics { preferences, scope, clock, [] {} };
    MediaImport importer { clock, random, scope, folders, diagnostics };
    MediaFileReplacement replacement { clock, scope, folders, assets, importer };
};

TEST_F(MediaFileReplacementTest, aNewFileGivesTheJobAFreshCopyAndForgetsItsLastAttempt)
{
    const E before = givenJobToReplace();
    // The title is padded with blanks on both sides and must be stored trimmed.
    const E after = test::await(replacement.replaceExternalFile(
        QStringLiteral("media_1"), QStringLiteral("new.mp3"), source, QStringLiteral("  경제학 4주차  ")));

    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.localState.value(), u"available");
    EXPECT_EQ(after.uploadState.value(), u"waiting");
    EXPECT_EQ(after.actionRequiredReason.value(), u"none");
    EXPECT_EQ(after.title, u"경제학 4주차");
    EXPECT_EQ(after.originalFilename, u"new.mp3");
    EXPECT_FALSE(after.processingAttemptId);
    EXPECT_FALSE(after.serverUploadId);
    EXPECT_EQ(after.sessionGeneration, 0);
    EXPECT_EQ(after.uploadedChunks, 0);
    EXPECT_FALSE(after.lastError);
    // The new name differs from the old media_1.mp3, so both copies can exist until the new one is
    // in place.
    EXPECT_TRUE(after.localPath.value().startsWith(folders.inboxDir() + QStringLiteral("/media_1-r")));
    EXPECT_TRUE(after.localPath.value().endsWith(u".mp3"));
    EXPECT_EQ(readBytes(after.localPath.value()), readBytes(source));
    EXPECT_FALSE(QFileInfo::exists(before.localPath.value())) << "the old inbox copy goes after the new one is in";
    EXPECT_TRUE(QFileInfo::exists(source)) << "the picked file is copied, never moved";
}

TEST_F(MediaFileReplacementTest, aBlankTitleKeepsTheStoredOneAndEachReplacementHasACopyOfItsOwn)
{
    givenJobToReplace();
    ASSERT_EQ(refusalOf(QStringLiteral("   ")), std::nullopt);
    const E first = row(QStringLiteral("media_1"));
    EXPECT_EQ(first.title, u"경제학 3주차");

    // A single microsecond lies between the two replacements, and their paths must still differ.
    // The second copy has to be there after the first has been deleted.
    clock.advance(1us);
    ASSERT_EQ(refusalOf(), std::nullopt);
    const E second = row(QStringLiteral("media_1"));
    EXPECT_NE(second.localPath.value(), first.localPath.value());
    EXPECT_FALSE(QFileInfo::exists(first.localPath.value()));
    EXPECT_TRUE(QFileInfo::exists(second.localPath.value()));
}

TEST_F(MediaFileReplacementTest, aPreviousCopyOutsideTheInboxIsNeverDeleted)
{
    // The old path is in neither the inbox nor the data root. The replacement still succeeds, but
    // it must leave the file there with its bytes unchanged.
    const QString elsewhere = dataRoot() + QStringLiteral("/../elsewhere/keep.mp3");
    writeBytes(elsewhere, "the user's own file");
    givenJobToReplace([&](E &job) { job.localPath = elsewhere; });
    ASSERT_EQ(refusalOf(), std::nullopt);
    EXPECT_EQ(readBytes(elsewhere), QByteArray("the user's own file"));
}

TEST_F(MediaFileReplacementTest, aJobThatIsBeingSentFinishedOrDeletedKeepsItsFile)
{
    // Five states and a live lease share this message. The account case has its own, as it depends
    // on who is signed in and not on what the job is doing.
    const QString busy = QStringLiteral("이 파일은 지금 올리는 중이라 바꿀 수 없어요.");
    const struct
    {
        const char *name;
        std::function<void(E &)> change;
        QString refusal;
    } cases[] = {
        { "initializing", [](E &job) { job.uploadState = QStringLiteral("initializing"); }, busy },
        { "uploading", [](E &job) { job.uploadState = QStringLiteral("uploading"); }, busy },
        { "finalizing", [](E &job) { job.uploadState = QStringLiteral("finalizing"); }, busy },
        { "completed", [](E &job) { job.uploadState = QStringLiteral("completed"); }, busy },
        { "being deleted", [](E &job) { job.deletionState = QStringLiteral("localDeletePending"); }, busy },
        { "held by a live lease",
            [this](E &job) {
                job.leaseOwner = QStringLiteral("coordinator_1");
                // The lease ends 100 s after the fixture's time, and nothing moves that clock in
                // this test, so it is still live when the replacement checks it.
                job.leaseExpiresAt = clock.now() + 100s;
            },
            busy },
        { "another account is signed in", [](E &job) { job.ownerUserId = QStringLiteral("u2"); },
            QStringLiteral("로그인 계정이 바뀌어 파일 교체를 멈춴어요.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const E before = givenJobToReplace(c.change);
        EXPECT_EQ(refusalOf(), c.refusal);
        // Compares the whole row and not just the state, so a refusal that had already written
        // some other field would show.
        EXPECT_EQ(fieldsOf(row(QStringLiteral("media_1"))), fieldsOf(before)) << "nothing is written";
        EXPECT_TRUE(QFileInfo::exists(before.localPath.value()));
        // The next case stores media_1 again, so this row has to go first.
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, before.id); });
    }
}

TEST_F(MediaFileReplacementTest, aJobThatChangesWhileTheReplacementWaitsIsLeftAsItBecame)
{
    givenJobToReplace();
    // A QCoro task starts at once and runs to its first suspension, so the job has been read when
    // this line returns. The change below must be stored before the task is awaited, as awaiting
    // lets it go on to the write.
    QCoro::Task<E> replacing
        = replacement.replaceExternalFile(QStringLiteral("media_1"), QStringLiteral("new.mp3"), source, QString());
    // The coordinator takes the job up between the first read and the write.
    E taken = row(QStringLiteral("media_1"));
    // The waiting state is not among the refused ones, so it takes the comparison with the earlier
    // read to notice that the job has changed. The message therefore differs from the busy one.
    taken.uploadState = QStringLiteral("waiting");
    taken.executionAttemptId = QStringLiteral("exec_2");
    stored(taken);
    try {
        test::await(std::move(replacing));
        ADD_FAILURE() << "the replacement went through";
    } catch (const UploadLedgerStateError &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("파일을 바꾸는 사이 업로드 상태가 바뀌었어요. 목록을 확인하고 다시 시도해 주세요."));
    }
    EXPECT_EQ(fieldsOf(row(QStringLiteral("media_1"))), fieldsOf(taken));
}

TEST_F(MediaFileReplacementTest, aJobOnAnAssetMovesToTheNewCopyOrBackToItsAssetWhenTheCopyFails)
{
    const QString recording = folders.recordingsDir() + QStringLiteral("/old_take.m4a");
    writeBytes(recording, "the old recording");
    // Registers the recording as an asset of this owner. The job is then pinned to it, and that
    // pin is what keeps the asset in use.
    const MediaAssetEntity oldAsset = assets.importLegacyPath(recording, owner);
    const auto givenOnAsset = [&] { return givenJobOnAsset(oldAsset.assetId.value(), recording); };

    // The source grows while it is copied: the copy fails and the job is put back on its old asset.
    givenOnAsset();
    // The hook is given the number of bytes copied so far. Testing for exactly one block makes it
    // act once, with two blocks and five bytes of the original source still to come.
    importer.setBlockHook([&](std::int64_t copied) {
        if (copied == MediaImport::blockBytes) {
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write("more");
        }
    });
    // Awaited directly and not through refusalOf, because a failed copy throws
    // MediaImportFileError, which that helper does not catch.
    EXPECT_THROW(test::await(replacement.replaceExternalFile(
                     QStringLiteral("media_1"), QStringLiteral("new.mp3"), source, QString())),
        MediaImportFileError);
    // The row is read back from the database, since the call threw and returned no job. It must
    // name the old asset and its file and still ask for a new selection, so the user can try
    // again.
    const E failed = row(QStringLiteral("media_1"));
    EXPECT_EQ(failed.assetId, oldAsset.assetId.value());
    EXPECT_EQ(failed.localPath.value(), assets.fileForAsset(oldAsset.assetId.value(), owner));
    EXPECT_EQ(failed.actionRequiredReason.value(), u"reselectRequired");
    EXPECT_EQ(readBytes(recording), QByteArray("the old recording"));

    // Copied in full: the job takes a new asset of the copy and the old one goes once nothing uses it.
    importer.setBlockHook({});
    writeBytes(source, QByteArray(2 * MediaImport::blockBytes, 'z'));
    // Uses the job as the failed attempt left it, which also shows that putting it back leaves it
    // fit for another replacement.
    const E replaced = test::await(
        replacement.replaceExternalFile(QStringLiteral("media_1"), QStringLiteral("new.mp3"), source, QString()));
    ASSERT_TRUE(replaced.assetId);
    EXPECT_NE(*replaced.assetId, oldAsset.assetId.value());
    EXPECT_EQ(readBytes(replaced.localPath.value()), readBytes(source));
    EXPECT_FALSE(QFileInfo::exists(recording)) << "the old asset's file went with it";
}

TEST_F(MediaFileReplacementTest, aJobDeletedWhileItsNewFileIsCopiedTakesItsOldAssetAlong)
{
    const QString recording = folders.recordingsDir() + QStringLiteral("/old_take.m4a");
    writeBytes(recording, "the old recording");
    const QString oldAsset = assets.importLegacyPath(recording, owner).assetId.value();
    givenJobOnAsset(oldAsset, recording);
    // Marks the job for deletion after the first block, when the replacement has passed its
    // opening checks. The row itself stays, so the change has to be found by reading its state
    // again.
    importer.setBlockHook([&](std::int64_t copied) {
        if (copied == MediaImport::blockBytes) {
            E deleted = row(QStringLiteral("media_1"));
            deleted.deletionState = QStringLiteral("deleteRequested");
            stored(deleted);
        }
    });

    EXPECT_THROW(test::await(replacement.replaceExternalFile(
                     QStringLiteral("media_1"), QStringLiteral("new.mp3"), source, QString())),
        UploadLedgerStateError);

    // The replaced asset must no longer be noted on the job once the deletion has been dealt with,
    // or the row would still refer to an asset that is gone.
    EXPECT_FALSE(row(QStringLiteral("media_1")).replacedAssetId);
    // The asset's record outlives its file: it can still be looked up and reads as deleted, while
    // the recording is gone from the disk.
    EXPECT_EQ(assets.assetById(oldAsset)->deletionState, MediaAssetDeletionState::deleted)
        << "no asset is left that nothing uses";
    EXPECT_FALSE(QFileInfo::exists(recording));
}

} // namespace
} // namespace tavoni
