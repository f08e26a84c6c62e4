#pragma once

#include "app/core/retry_jitter.h"
#include "app/data/media_upload_job_entity.h"
#include "platform/time/clock.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/doubles/manual_clock.h"

#include <functional>

namespace tavoni::test {

/// The ledger over the real local database in a fresh data root, with a clock that moves only when told and a
/// jitter that draws the same number every time.
class UploadLedgerTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        setJitterDraw(0.0);
    }

    void TearDown() override
    {
        setJitterRandom({});
        LocalDatabaseTest::TearDown();
    }

    static void setJitterDraw(double r)
    {
        setJitterRandom([r] { return r; });
    }

    /// A waiting job of "u1" with its file in place, created `age` before now, changed by `change` and stored.
    MediaUploadJobEntity givenJob(const QString &mediaJobId,
        const std::function<void(MediaUploadJobEntity &)> &change = {}, time::Micros age = std::chrono::hours(1))
    {
        MediaUploadJobEntity job;
        job.mediaJobId = mediaJobId;
        job.ownerUserId = QStringLiteral("u1");
        job.sourceKind = QStringLiteral("appRecording");
        job.localState = QStringLiteral("available");
        job.uploadState = QStringLiteral("waiting");
        job.serverState = QStringLiteral("none");
        job.originalDurability = QStringLiteral("devicePersistent");
        job.actionRequiredReason = QStringLiteral("none");
        job.deletionState = QStringLiteral("none");
        job.localPath = QStringLiteral("/documents/media_inbox/") + mediaJobId + QStringLiteral(".m4a");
        job.createdAt = clock.now() - age;
        job.fileSizeBytes = 1000;
        if (change)
            change(job);
        return stored(job);
    }

    /// A job in the middle of a run of execution "exec_1" with a live lease.
    MediaUploadJobEntity givenRunningJob(
        const QString &mediaJobId, const std::function<void(MediaUploadJobEntity &)> &change = {})
    {
        return givenJob(mediaJobId, [&](MediaUploadJobEntity &job) {
            job.uploadState = QStringLiteral("uploading");
            job.processingAttemptId = QStringLiteral("pa_") + mediaJobId + QStringLiteral("_1_a");
            job.executionAttemptId = QStringLiteral("exec_1");
            job.leaseOwner = QStringLiteral("coordinator_1");
            job.leaseExpiresAt = clock.now() + std::chrono::seconds(200);
            if (change)
                change(job);
        });
    }

    /// The stored row of `mediaJobId`; a test failure when there is none.
    MediaUploadJobEntity row(const QString &mediaJobId) const
    {
        std::optional<MediaUploadJobEntity> found = LocalDatabase::instance()
                                                        .collection<MediaUploadJobEntity>()
                                                        .query()
                                                        .where(MediaUploadJobQueries::mediaJobIdEqualTo(mediaJobId))
                                                        .findFirst();
        if (!found) {
            ADD_FAILURE() << "no job " << mediaJobId.toStdString();
            return {};
        }
        return *found;
    }

    /// Every stored field of a job, for comparing a row with itself before and after a refused write.
    static std::vector<db::Value> fieldsOf(const MediaUploadJobEntity &job)
    {
        return MediaUploadJobEntity::schema().toRow(job);
    }

    time::ManualClock clock;
};

} // namespace tavoni::test
