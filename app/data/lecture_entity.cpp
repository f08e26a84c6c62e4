/*
 * Defines the stored layout of lecture rows and the conditions that select them. Each condition
 * tests a single column and adds nothing by itself, so callers combine them to get, for example,
 * the lectures of a folder that are not deleted. The schema object is shared between the typed
 * accessor and the untyped one used for the list of all collections.
 */
#include "app/data/lecture_entity.h"

#include "app/data/collection_schemas.h"

namespace tavoni {

const db::Schema<LectureEntity> &LectureEntity::schema()
{
    // Initialised on the first call and kept for the life of the program, so both accessors return
    // references to the same object. The strings name the stored columns and must not follow a
    // rename of a member.
    static const db::Schema<LectureEntity> schema { QStringLiteral("LectureEntity"), QStringLiteral("id"),
        &LectureEntity::id,
        { db::field("chaptersUpdatedAt", &LectureEntity::chaptersUpdatedAt),
            db::field("completedAt", &LectureEntity::completedAt), db::field("createdAt", &LectureEntity::createdAt),
            db::field("delayNotifiedAt", &LectureEntity::delayNotifiedAt),
            db::field("driveFileId", &LectureEntity::driveFileId),
            db::field("durationSeconds", &LectureEntity::durationSeconds),
            db::field("failureAction", &LectureEntity::failureAction),
            db::field("failureMessage", &LectureEntity::failureMessage),
            db::field("folderId", &LectureEntity::folderId), db::field("isRecording", &LectureEntity::isRecording),
            db::field("lastAccessedAt", &LectureEntity::lastAccessedAt),
            db::field("lastPlayedAt", &LectureEntity::lastPlayedAt),
            db::field("lastProgressAt", &LectureEntity::lastProgressAt),
            db::field("lastSyncedAt", &LectureEntity::lastSyncedAt),
            db::field("listFieldsKnown", &LectureEntity::listFieldsKnown),
            db::field("listGist", &LectureEntity::listGist),
            db::field("localDeletedAt", &LectureEntity::localDeletedAt),
            db::field("notesUpdatedAt", &LectureEntity::notesUpdatedAt),
            db::field("openedAt", &LectureEntity::openedAt), db::field("pageCount", &LectureEntity::pageCount),
            db::field("processProgress", &LectureEntity::processProgress),
            db::field("processingAttemptId", &LectureEntity::processingAttemptId),
            db::field("progressEpoch", &LectureEntity::progressEpoch),
            db::field("resultDownloaded", &LectureEntity::resultDownloaded),
            db::field("sectionsUpdatedAt", &LectureEntity::sectionsUpdatedAt),
            db::field("serverId", &LectureEntity::serverId),
            db::field("sourceEmbeddable", &LectureEntity::sourceEmbeddable),
            db::field("sourceType", &LectureEntity::sourceType), db::field("sourceUrl", &LectureEntity::sourceUrl),
            db::field("status", &LectureEntity::status), db::field("tags", &LectureEntity::tags),
            db::field("title", &LectureEntity::title), db::field("uploadProgress", &LectureEntity::uploadProgress) },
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
    return db::eq(&LectureEntity::serverId, serverId);
}

db::Condition<LectureEntity> serverIdAnyOf(const QStringList &serverIds)
{
    return db::anyOf(&LectureEntity::serverId, serverIds);
}

// Takes the folder's server id, not its local row id. Lectures in no folder carry none and so
// equal no id given here.
db::Condition<LectureEntity> folderIdEqualTo(const QString &folderId)
{
    return db::eq(&LectureEntity::folderId, folderId);
}

// Status is free text without a table of known values behind it, so a misspelled status raises no
// error and simply selects nothing.
db::Condition<LectureEntity> statusEqualTo(const QString &status)
{
    return db::eq(&LectureEntity::status, status);
}

// Deletion is a mark on the row, and the other conditions here ignore it. A query meant to leave
// out deleted lectures has to add this one.
db::Condition<LectureEntity> localDeletedAtIsNull()
{
    return db::isNull(&LectureEntity::localDeletedAt);
}

db::Condition<LectureEntity> lastPlayedAtIsNotNull()
{
    return db::isNotNull(&LectureEntity::lastPlayedAt);
}

// The cut-off itself is excluded: with a cut-off of 12:00, a lecture last played at 11:59 is
// selected and one played at exactly 12:00 is not.
db::Condition<LectureEntity> lastPlayedAtLessThan(time::Instant cutoff)
{
    return db::lt(&LectureEntity::lastPlayedAt, cutoff);
}

} // namespace LectureQueries

} // namespace tavoni
