#include "app/data/lecture_entity.h"

#include "app/data/collection_schemas.h"

namespace tavoni {

namespace {
using E = LectureEntity;
}

const db::Schema<LectureEntity> &LectureEntity::schema()
{
    static const db::Schema<LectureEntity> schema { QStringLiteral("LectureEntity"), QStringLiteral("id"), &E::id,
        { db::field("chaptersUpdatedAt", &E::chaptersUpdatedAt), db::field("completedAt", &E::completedAt),
            db::field("createdAt", &E::createdAt), db::field("delayNotifiedAt", &E::delayNotifiedAt),
            db::field("driveFileId", &E::driveFileId), db::field("durationSeconds", &E::durationSeconds),
            db::field("failureAction", &E::failureAction), db::field("failureMessage", &E::failureMessage),
            db::field("folderId", &E::folderId), db::field("isRecording", &E::isRecording),
            db::field("lastAccessedAt", &E::lastAccessedAt), db::field("lastPlayedAt", &E::lastPlayedAt),
            db::field("lastProgressAt", &E::lastProgressAt), db::field("lastSyncedAt", &E::lastSyncedAt),
            db::field("listFieldsKnown", &E::listFieldsKnown), db::field("listGist", &E::listGist),
            db::field("localDeletedAt", &E::localDeletedAt), db::field("notesUpdatedAt", &E::notesUpdatedAt),
            db::field("openedAt", &E::openedAt), db::field("pageCount", &E::pageCount),
            db::field("processProgress", &E::processProgress),
            db::field("processingAttemptId", &E::processingAttemptId), db::field("progressEpoch", &E::progressEpoch),
            db::field("resultDownloaded", &E::resultDownloaded), db::field("sectionsUpdatedAt", &E::sectionsUpdatedAt),
            db::field("serverId", &E::serverId), db::field("sourceEmbeddable", &E::sourceEmbeddable),
            db::field("sourceType", &E::sourceType), db::field("sourceUrl", &E::sourceUrl),
            db::field("status", &E::status), db::field("tags", &E::tags), db::field("title", &E::title),
            db::field("uploadProgress", &E::uploadProgress) },
        // A second row for one server id is refused, not replaced: writers look the row up and update it.
        { db::uniqueIndex("serverId"), db::index("processingAttemptId") } };
    return schema;
}

const db::CollectionSchema &lectureEntitySchema()
{
    return LectureEntity::schema();
}

namespace LectureQueries {

db::Condition<LectureEntity> serverIdEqualTo(const QString &serverId)
{
    return db::eq(&E::serverId, serverId);
}

db::Condition<LectureEntity> serverIdAnyOf(const QStringList &serverIds)
{
    return db::anyOf(&E::serverId, serverIds);
}

db::Condition<LectureEntity> folderIdEqualTo(const QString &folderId)
{
    return db::eq(&E::folderId, folderId);
}

db::Condition<LectureEntity> statusEqualTo(const QString &status)
{
    return db::eq(&E::status, status);
}

db::Condition<LectureEntity> localDeletedAtIsNull()
{
    return db::isNull(&E::localDeletedAt);
}

db::Condition<LectureEntity> lastPlayedAtIsNotNull()
{
    return db::isNotNull(&E::lastPlayedAt);
}

db::Condition<LectureEntity> lastPlayedAtLessThan(time::Instant cutoff)
{
    return db::lt(&E::lastPlayedAt, cutoff);
}

} // namespace LectureQueries

} // namespace tavoni
