#include "app/data/media_upload_job_entity.h"

#include "app/data/collection_schemas.h"

namespace tavoni {

namespace {
using E = MediaUploadJobEntity;
}

const db::Schema<MediaUploadJobEntity> &MediaUploadJobEntity::schema()
{
    static const db::Schema<MediaUploadJobEntity> schema { QStringLiteral("MediaUploadJobEntity"), QStringLiteral("id"),
        &E::id,
        { db::field("actionRequiredReason", &E::actionRequiredReason), db::field("assetId", &E::assetId),
            db::field("completionServerFailures", &E::completionServerFailures),
            db::field("completionStarted", &E::completionStarted), db::field("createdAt", &E::createdAt),
            db::field("deletionState", &E::deletionState),
            db::field("duplicateExistingTaskId", &E::duplicateExistingTaskId),
            db::field("durationSeconds", &E::durationSeconds), db::field("executionAttemptId", &E::executionAttemptId),
            db::field("extractionProgress", &E::extractionProgress), db::field("fileSizeBytes", &E::fileSizeBytes),
            db::field("forceReprocess", &E::forceReprocess), db::field("importSourcePath", &E::importSourcePath),
            db::field("lastError", &E::lastError), db::field("leaseExpiresAt", &E::leaseExpiresAt),
            db::field("leaseOwner", &E::leaseOwner), db::field("localPath", &E::localPath),
            db::field("localState", &E::localState), db::field("mediaJobId", &E::mediaJobId),
            db::field("nextAttemptAt", &E::nextAttemptAt), db::field("originalDurability", &E::originalDurability),
            db::field("originalFilename", &E::originalFilename), db::field("ownerUserId", &E::ownerUserId),
            db::field("pageCount", &E::pageCount), db::field("pendingFolderId", &E::pendingFolderId),
            db::field("presentationAttemptId", &E::presentationAttemptId),
            db::field("processingAttemptId", &E::processingAttemptId),
            db::field("replacedAssetId", &E::replacedAssetId), db::field("serverSightedAt", &E::serverSightedAt),
            db::field("serverState", &E::serverState), db::field("serverTaskId", &E::serverTaskId),
            db::field("serverUploadId", &E::serverUploadId), db::field("sessionGeneration", &E::sessionGeneration),
            db::field("sourceKind", &E::sourceKind), db::field("startedAt", &E::startedAt),
            db::field("stoppedAt", &E::stoppedAt), db::field("title", &E::title),
            db::field("totalChunks", &E::totalChunks), db::field("uploadAttemptCount", &E::uploadAttemptCount),
            db::field("uploadState", &E::uploadState), db::field("uploadedChunks", &E::uploadedChunks) },
        // A second job with a known id is refused, not replaced: the old row is tied to files and a server session.
        { db::uniqueIndex("mediaJobId"), db::index("ownerUserId") } };
    return schema;
}

const db::CollectionSchema &mediaUploadJobEntitySchema()
{
    return MediaUploadJobEntity::schema();
}

namespace MediaUploadJobQueries {

db::Condition<MediaUploadJobEntity> mediaJobIdEqualTo(const QString &mediaJobId)
{
    return db::eq(&E::mediaJobId, mediaJobId);
}

db::Condition<MediaUploadJobEntity> localPathEqualTo(const QString &localPath)
{
    return db::eq(&E::localPath, localPath);
}

db::Condition<MediaUploadJobEntity> localStateEqualTo(const QString &localState)
{
    return db::eq(&E::localState, localState);
}

db::Condition<MediaUploadJobEntity> uploadStateEqualTo(const QString &uploadState)
{
    return db::eq(&E::uploadState, uploadState);
}

db::Condition<MediaUploadJobEntity> deletionStateEqualTo(const QString &deletionState)
{
    return db::eq(&E::deletionState, deletionState);
}

db::Condition<MediaUploadJobEntity> processingAttemptIdEqualTo(const QString &processingAttemptId)
{
    return db::eq(&E::processingAttemptId, processingAttemptId);
}

db::Condition<MediaUploadJobEntity> serverTaskIdEqualTo(const QString &serverTaskId)
{
    return db::eq(&E::serverTaskId, serverTaskId);
}

db::Condition<MediaUploadJobEntity> localStateAnyOf(const QStringList &localStates)
{
    return db::anyOf(&E::localState, localStates);
}

db::Condition<MediaUploadJobEntity> uploadStateAnyOf(const QStringList &uploadStates)
{
    return db::anyOf(&E::uploadState, uploadStates);
}

db::Condition<MediaUploadJobEntity> deletionStateAnyOf(const QStringList &deletionStates)
{
    return db::anyOf(&E::deletionState, deletionStates);
}

} // namespace MediaUploadJobQueries

} // namespace tavoni
