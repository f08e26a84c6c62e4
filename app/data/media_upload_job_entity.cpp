/*
 * Maps the upload job struct to its database collection and builds the conditions that select jobs
 * by id, path, state, attempt or server task. The schema is built once, at the first call, and
 * both accessors return that same object. The conditions only describe a selection: nothing is
 * read until a query uses them. Single-value conditions go through db::eq, and those that accept a
 * list of states go through db::anyOf.
 */
#include "app/data/media_upload_job_entity.h"

#include "app/data/collection_schemas.h"

namespace tavoni {

const db::Schema<MediaUploadJobEntity> &MediaUploadJobEntity::schema()
{
    // The first text is the collection's name, which LocalDataWipeService::keptCollections()
    // repeats as a literal. The wipe compares the two, so renaming only one of them would make it
    // clear the upload jobs along with the collections it is meant to empty. Each field's text is
    // likewise given apart from its member pointer, so renaming the C++ member alone leaves the
    // text as it is.
    static const db::Schema<MediaUploadJobEntity> schema { QStringLiteral("MediaUploadJobEntity"), QStringLiteral("id"),
        &MediaUploadJobEntity::id,
        { db::field("actionRequiredReason", &MediaUploadJobEntity::actionRequiredReason),
            db::field("assetId", &MediaUploadJobEntity::assetId),
            db::field("completionServerFailures", &MediaUploadJobEntity::completionServerFailures),
            db::field("completionStarted", &MediaUploadJobEntity::completionStarted),
            db::field("createdAt", &MediaUploadJobEntity::createdAt),
            db::field("deletionState", &MediaUploadJobEntity::deletionState),
            db::field("duplicateExistingTaskId", &MediaUploadJobEntity::duplicateExistingTaskId),
            db::field("durationSeconds", &MediaUploadJobEntity::durationSeconds),
            db::field("executionAttemptId", &MediaUploadJobEntity::executionAttemptId),
            db::field("extractionProgress", &MediaUploadJobEntity::extractionProgress),
            db::field("fileSizeBytes", &MediaUploadJobEntity::fileSizeBytes),
            db::field("forceReprocess", &MediaUploadJobEntity::forceReprocess),
            db::field("importSourcePath", &MediaUploadJobEntity::importSourcePath),
            db::field("lastError", &MediaUploadJobEntity::lastError),
            db::field("leaseExpiresAt", &MediaUploadJobEntity::leaseExpiresAt),
            db::field("leaseOwner", &MediaUploadJobEntity::leaseOwner),
            db::field("localPath", &MediaUploadJobEntity::localPath),
            db::field("localState", &MediaUploadJobEntity::localState),
            db::field("mediaJobId", &MediaUploadJobEntity::mediaJobId),
            db::field("nextAttemptAt", &MediaUploadJobEntity::nextAttemptAt),
            db::field("originalDurability", &MediaUploadJobEntity::originalDurability),
            db::field("originalFilename", &MediaUploadJobEntity::originalFilename),
            db::field("ownerUserId", &MediaUploadJobEntity::ownerUserId),
            db::field("pageCount", &MediaUploadJobEntity::pageCount),
            db::field("pendingFolderId", &MediaUploadJobEntity::pendingFolderId),
            db::field("presentationAttemptId", &MediaUploadJobEntity::presentationAttemptId),
            db::field("processingAttemptId", &MediaUploadJobEntity::processingAttemptId),
            db::field("replacedAssetId", &MediaUploadJobEntity::replacedAssetId),
            db::field("serverSightedAt", &MediaUploadJobEntity::serverSightedAt),
            db::field("serverState", &MediaUploadJobEntity::serverState),
            db::field("serverTaskId", &MediaUploadJobEntity::serverTaskId),
            db::field("serverUploadId", &MediaUploadJobEntity::serverUploadId),
            db::field("sessionGeneration", &MediaUploadJobEntity::sessionGeneration),
            db::field("sourceKind", &MediaUploadJobEntity::sourceKind),
            db::field("startedAt", &MediaUploadJobEntity::startedAt),
            db::field("stoppedAt", &MediaUploadJobEntity::stoppedAt), db::field("title", &MediaUploadJobEntity::title),
            db::field("totalChunks", &MediaUploadJobEntity::totalChunks),
            db::field("uploadAttemptCount", &MediaUploadJobEntity::uploadAttemptCount),
            db::field("uploadState", &MediaUploadJobEntity::uploadState),
            db::field("uploadedChunks", &MediaUploadJobEntity::uploadedChunks) },
        // A second job with a known id is refused, not replaced: the old row is tied to files and a server session.
        { db::uniqueIndex("mediaJobId"), db::index("ownerUserId") } };
    return schema;
}

// Hands out the schema as its untyped base, so that code working over collections of different row
// types, such as the wipe's loop over schema names, can treat them alike.
const db::CollectionSchema &mediaUploadJobEntitySchema()
{
    return MediaUploadJobEntity::schema();
}

namespace MediaUploadJobQueries {

// The unique index on this column means at most one row matches.
db::Condition<MediaUploadJobEntity> mediaJobIdEqualTo(const QString &mediaJobId)
{
    return db::eq(&MediaUploadJobEntity::mediaJobId, mediaJobId);
}

// The schema does not make this column unique, unlike the asset's localPath, so a caller has to be
// ready for several jobs with the same path. The text must equal the stored one exactly; the path
// is not normalised here.
db::Condition<MediaUploadJobEntity> localPathEqualTo(const QString &localPath)
{
    return db::eq(&MediaUploadJobEntity::localPath, localPath);
}

// Local state, upload state and deletion state are three separate columns, and each condition
// tests just one. A job found by its local state can therefore be in any upload or deletion state,
// unless the query or the caller checks those too.
db::Condition<MediaUploadJobEntity> localStateEqualTo(const QString &localState)
{
    return db::eq(&MediaUploadJobEntity::localState, localState);
}

db::Condition<MediaUploadJobEntity> uploadStateEqualTo(const QString &uploadState)
{
    return db::eq(&MediaUploadJobEntity::uploadState, uploadState);
}

db::Condition<MediaUploadJobEntity> deletionStateEqualTo(const QString &deletionState)
{
    return db::eq(&MediaUploadJobEntity::deletionState, deletionState);
}

db::Condition<MediaUploadJobEntity> processingAttemptIdEqualTo(const QString &processingAttemptId)
{
    return db::eq(&MediaUploadJobEntity::processingAttemptId, processingAttemptId);
}

// Neither this column nor the attempt id above has an index in the schema; only mediaJobId and
// ownerUserId do. Uniqueness is not enforced either, so more than one job may match.
db::Condition<MediaUploadJobEntity> serverTaskIdEqualTo(const QString &serverTaskId)
{
    return db::eq(&MediaUploadJobEntity::serverTaskId, serverTaskId);
}

// Selects the rows whose state is one of the given texts: with "a" and "b", a row holding either
// matches and a row holding "c" does not. The list names what is accepted, so a newly introduced
// state stays out of such a query until its caller adds it.
db::Condition<MediaUploadJobEntity> localStateAnyOf(const QStringList &localStates)
{
    return db::anyOf(&MediaUploadJobEntity::localState, localStates);
}

db::Condition<MediaUploadJobEntity> uploadStateAnyOf(const QStringList &uploadStates)
{
    return db::anyOf(&MediaUploadJobEntity::uploadState, uploadStates);
}

// Tests the job's own deletion state, not that of the asset it refers to, which is kept in a
// separate collection.
db::Condition<MediaUploadJobEntity> deletionStateAnyOf(const QStringList &deletionStates)
{
    return db::anyOf(&MediaUploadJobEntity::deletionState, deletionStates);
}

} // namespace MediaUploadJobQueries

} // namespace tavoni
