/*
 * Checks what the current entities make of incomplete rows, in both directions. The first test
 * writes rows through schemas that know only the id, reopens the same folder with the current
 * schemas and reads each absent column. The second starts from complete rows, empties one required
 * field at a time and expects the write to be refused with its whole transaction. The two belong
 * together: a value that stands for an absent column when reading is also what marks a required
 * field as missing when writing.
 */
#include "tests/app/data/entities_a_support.h"
#include "tests/app/data/id_only_rows.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace tavoni::test {
namespace {

using EarliestLecture = IdOnlyRow<"LectureEntity">;
using EarliestResult = IdOnlyRow<"LectureResultEntity">;
using EarliestFolder = IdOnlyRow<"FolderEntity">;
using EarliestJob = IdOnlyRow<"MediaUploadJobEntity">;
using EarliestAsset = IdOnlyRow<"MediaAssetEntity">;

class StoredRowsTest : public CollectionsTest
{
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the row is
    // missing, the failure is recorded and a default entity is returned, so the test goes on
    // without reading an empty optional.
    template<typename E> E readBack(const db::Database &current, std::int64_t id)
    {
        const std::optional<E> row = current.collection<E>().get(id);
        EXPECT_TRUE(row);
        return row.value_or(E {});
    }

    // A separate folder, because the test has to create its database with the old schemas first.
    QTemporaryDir history;
};

TEST_F(StoredRowsTest, RowsStoredBeforeTheirColumnsExistedReadTheAbsentValuesNotTheDefaults)
{
    std::int64_t lectureId, resultId, folderId, jobId, assetId;
    {
        // Opened in its own block so that this handle is released before the folder is opened
        // again with the current schemas. The ids are declared outside because they are needed
        // afterwards.
        const auto earlier = db::Database::open(history.path(), QStringLiteral("default"),
            { &EarliestLecture::schema(), &EarliestResult::schema(), &EarliestFolder::schema(), &EarliestJob::schema(),
                &EarliestAsset::schema() });
        lectureId = storeIdOnlyRow<EarliestLecture>(*earlier);
        resultId = storeIdOnlyRow<EarliestResult>(*earlier);
        folderId = storeIdOnlyRow<EarliestFolder>(*earlier);
        jobId = storeIdOnlyRow<EarliestJob>(*earlier);
        assetId = storeIdOnlyRow<EarliestAsset>(*earlier);
    }
    const auto current = open(history.path());

    const auto lecture = readBack<LectureEntity>(*current, lectureId);
    // An absent number reads as kMissingNumber, not as the default a newly built entity would
    // have.
    EXPECT_EQ(lecture.durationSeconds, kMissingNumber);
    EXPECT_EQ(lecture.progressEpoch, kMissingNumber);
    // Absent floating-point values read as NaN, which never equals itself, so an equality check
    // could not pass here.
    EXPECT_TRUE(std::isnan(lecture.processProgress));
    EXPECT_TRUE(std::isnan(lecture.uploadProgress));
    EXPECT_EQ(lecture.createdAt, time::Instant {});
    EXPECT_EQ(lecture.sourceType, QString());
    EXPECT_EQ(lecture.serverId, QString());
    // A plain bool has no spare value for "absent" and reads as false, while an optional one, as
    // on the next line, can stay empty.
    EXPECT_FALSE(lecture.resultDownloaded);
    EXPECT_EQ(lecture.sourceEmbeddable, std::nullopt);
    EXPECT_TRUE(lecture.tags.isEmpty());

    const auto result = readBack<LectureResultEntity>(*current, resultId);
    EXPECT_EQ(result.schemaVersion, kMissingNumber);
    EXPECT_EQ(result.cachedAt, time::Instant {});
    // A result whose columns are all absent must not pass for a finished one.
    EXPECT_FALSE(result.isComplete());

    EXPECT_EQ(readBack<FolderEntity>(*current, folderId).sortOrder, kMissingNumber);

    const auto job = readBack<MediaUploadJobEntity>(*current, jobId);
    EXPECT_EQ(job.uploadedChunks, kMissingNumber);
    EXPECT_EQ(job.sessionGeneration, kMissingNumber);
    EXPECT_EQ(job.uploadState, QString());
    EXPECT_FALSE(job.forceReprocess);
    EXPECT_EQ(job.completionStarted, std::nullopt);
    EXPECT_EQ(job.extractionProgress, std::nullopt);
    EXPECT_EQ(job.leaseExpiresAt, std::nullopt);

    const auto asset = readBack<MediaAssetEntity>(*current, assetId);
    EXPECT_EQ(asset.revision, kMissingNumber);
    // The state reads as an empty text and not as the default state, so code that compares it with
    // a usable state will not accept the asset.
    EXPECT_EQ(asset.deletionState, QString()) << "an asset of unknown state is not usable";
}

TEST_F(StoredRowsTest, ARowMissingAFieldWithoutDefaultIsRefusedBeforeAnythingIsWritten)
{
    struct Case
    {
        QString property;
        // Does the whole write inside the caller's transaction, so cases for different entities
        // fit in one table.
        std::function<void(db::WriteTxn &)> put;
    };
    // Turns a small "clear this field" function into a complete write: build a valid lecture,
    // empty one field, put it. Everything else is filled in, so the field named in the case is the
    // only reason for a refusal.
    auto putLecture = [&](auto clear) {
        // clear is copied because it is a parameter of the outer lambda and is gone by the time
        // the write runs. The rest is captured by reference and lives as long as the test.
        return [&, clear](db::WriteTxn &txn) {
            LectureEntity row = lecture(QStringLiteral("t1"));
            clear(row);
            database->collection<LectureEntity>().put(txn, row);
        };
    };
    auto putResult = [&](auto clear) {
        return [&, clear](db::WriteTxn &txn) {
            LectureResultEntity row = result(QStringLiteral("t1"));
            clear(row);
            database->collection<LectureResultEntity>().put(txn, row);
        };
    };
    auto putJob = [&](auto clear) {
        return [&, clear](db::WriteTxn &txn) {
            MediaUploadJobEntity row = job(QStringLiteral("media_1"));
            clear(row);
            database->collection<MediaUploadJobEntity>().put(txn, row);
        };
    };
    auto putAsset = [&](auto clear) {
        return [&, clear](db::WriteTxn &txn) {
            MediaAssetEntity row = asset(QStringLiteral("a1"), QStringLiteral("/p"));
            clear(row);
            database->collection<MediaAssetEntity>().put(txn, row);
        };
    };
    // Assigning {} gives a null text or a zero time, the same values an absent column reads as.
    // Names such as createdAt and sourceKind occur for more than one entity, so the name alone
    // does not tell which row a case writes.
    const std::vector<Case> cases {
        { "serverId", putLecture([](auto &r) { r.serverId = {}; }) },
        { "title", putLecture([](auto &r) { r.title = {}; }) },
        { "createdAt", putLecture([](auto &r) { r.createdAt = {}; }) },
        { "status", putLecture([](auto &r) { r.status = {}; }) },
        { "scriptSegmentsJson", putResult([](auto &r) { r.scriptSegmentsJson = {}; }) },
        { "sectionsTreeJson", putResult([](auto &r) { r.sectionsTreeJson = {}; }) },
        { "cachedAt", putResult([](auto &r) { r.cachedAt = {}; }) },
        { "actionRequiredReason", putJob([](auto &r) { r.actionRequiredReason = {}; }) },
        { "deletionState", putJob([](auto &r) { r.deletionState = {}; }) },
        { "localPath", putJob([](auto &r) { r.localPath = {}; }) },
        { "localState", putJob([](auto &r) { r.localState = {}; }) },
        { "mediaJobId", putJob([](auto &r) { r.mediaJobId = {}; }) },
        { "originalDurability", putJob([](auto &r) { r.originalDurability = {}; }) },
        { "serverState", putJob([](auto &r) { r.serverState = {}; }) },
        { "sourceKind", putJob([](auto &r) { r.sourceKind = {}; }) },
        { "uploadState", putJob([](auto &r) { r.uploadState = {}; }) },
        { "createdAt", putJob([](auto &r) { r.createdAt = {}; }) },
        { "ownerUserId", putAsset([](auto &r) { r.ownerUserId = {}; }) },
        { "sourceKind", putAsset([](auto &r) { r.sourceKind = {}; }) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.property.toStdString());
        try {
            database->writeTxn([&](db::WriteTxn &txn) {
                // A valid lecture goes in first, so the test can tell a refused row from a
                // transaction that was rolled back.
                LectureEntity before = lecture(QStringLiteral("written first"));
                database->collection<LectureEntity>().put(txn, before);
                c.put(txn);
            });
            // Reached only if the transaction went through, that is, if the incomplete row was
            // accepted.
            ADD_FAILURE() << "stored a row without " << c.property.toStdString();
        } catch (const db::MissingRequired &missing) {
            // The exception must name the emptied field; being refused for some other field would
            // not count.
            EXPECT_EQ(missing.property(), c.property);
        }
        // Zero also covers the lecture that was written first. A leftover row would make the
        // following cases fail too.
        EXPECT_EQ(count<LectureEntity>(), 0);
    }
}

} // namespace
} // namespace tavoni::test
