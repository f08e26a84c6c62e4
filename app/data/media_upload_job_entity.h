#pragma once

#include "app/data/media_upload_job_states.h"
#include "platform/db/condition.h"
#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavoni {

/// One entry of the upload ledger: a media file of one account that has to reach the backend. The ten fields
/// without a default must be assigned before the first put (a put refuses the job otherwise and writes nothing).
/// The state fields hold the texts of media_upload_job_states.h.
struct MediaUploadJobEntity
{
    std::int64_t id = db::kAutoId;
    /// storedText(MediaJobActionRequiredReason): "none" unless `uploadState` is "actionRequired".
    db::Required<QString> actionRequiredReason;
    /// The owned media asset whose file the job uploads; none for a job that uploads its own inbox copy.
    std::optional<QString> assetId;
    std::optional<std::int64_t> completionServerFailures;
    /// Three states: none, false, true.
    std::optional<bool> completionStarted;
    /// Claim order and listing order.
    db::Required<time::Instant> createdAt;
    /// A MediaJobDeletionState text.
    db::Required<QString> deletionState;
    std::optional<QString> duplicateExistingTaskId;
    std::int64_t durationSeconds = 0;
    /// The fence of the run that claimed the job last.
    std::optional<QString> executionAttemptId;
    std::optional<double> extractionProgress;
    std::int64_t fileSizeBytes = 0;
    bool forceReprocess = false;
    std::optional<QString> importSourcePath;
    std::optional<QString> lastError;
    std::optional<time::Instant> leaseExpiresAt;
    std::optional<QString> leaseOwner;
    db::Required<QString> localPath;
    /// A MediaJobLocalState text.
    db::Required<QString> localState;
    /// The job's identity; unique.
    db::Required<QString> mediaJobId;
    std::optional<time::Instant> nextAttemptAt;
    /// A MediaJobDurability text.
    db::Required<QString> originalDurability;
    std::optional<QString> originalFilename;
    std::optional<QString> ownerUserId;
    std::optional<std::int64_t> pageCount;
    std::optional<QString> pendingFolderId;
    /// The processing attempt that `completionStarted`, `completionServerFailures` and `extractionProgress`
    /// describe.
    std::optional<QString> presentationAttemptId;
    std::optional<QString> processingAttemptId;
    /// The asset a file replacement took the job off, kept here until the new copy is committed and adopted, so
    /// that a replacement the end of the process cut short can give it back or let it go.
    std::optional<QString> replacedAssetId;
    std::optional<time::Instant> serverSightedAt;
    /// storedText(MediaJobServerState).
    db::Required<QString> serverState;
    std::optional<QString> serverTaskId;
    std::optional<QString> serverUploadId;
    /// 0 means no remote upload session.
    std::int64_t sessionGeneration = 0;
    /// storedText(MediaJobSourceKind).
    db::Required<QString> sourceKind;
    std::optional<time::Instant> startedAt;
    std::optional<time::Instant> stoppedAt;
    std::optional<QString> title;
    std::int64_t totalChunks = 0;
    std::int64_t uploadAttemptCount = 0;
    /// storedText(MediaJobUploadState).
    db::Required<QString> uploadState;
    std::int64_t uploadedChunks = 0;

    static const db::Schema<MediaUploadJobEntity> &schema();
};

/// Conditions for queries of MediaUploadJobEntity. Every text compares exactly: letter case counts and paths are
/// not normalised.
namespace MediaUploadJobQueries {

db::Condition<MediaUploadJobEntity> mediaJobIdEqualTo(const QString &mediaJobId);
db::Condition<MediaUploadJobEntity> localPathEqualTo(const QString &localPath);
db::Condition<MediaUploadJobEntity> localStateEqualTo(const QString &localState);
db::Condition<MediaUploadJobEntity> uploadStateEqualTo(const QString &uploadState);
db::Condition<MediaUploadJobEntity> deletionStateEqualTo(const QString &deletionState);
db::Condition<MediaUploadJobEntity> processingAttemptIdEqualTo(const QString &processingAttemptId);
db::Condition<MediaUploadJobEntity> serverTaskIdEqualTo(const QString &serverTaskId);

/// Jobs in any of the states; an empty list selects nothing.
db::Condition<MediaUploadJobEntity> localStateAnyOf(const QStringList &localStates);
db::Condition<MediaUploadJobEntity> uploadStateAnyOf(const QStringList &uploadStates);
db::Condition<MediaUploadJobEntity> deletionStateAnyOf(const QStringList &deletionStates);

} // namespace MediaUploadJobQueries

} // namespace tavoni
