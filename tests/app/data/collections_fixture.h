/*
 * Supplies what the collection tests share: builders that return entities with enough fields set
 * to be stored, and a fixture holding a real database in a temporary folder. A test usually calls
 * a builder, changes the fields it cares about and hands the entity to the fixture, which writes
 * it in its own transaction and returns it with its id. Times come from one fixed base, so results
 * do not depend on the clock. Because the helpers are templates over the entity type, they work
 * for each collection in the schema list.
 */
#pragma once

#include "app/data/audio_play_event_entity.h"
#include "app/data/book_chapter_summary_entity.h"
#include "app/data/book_manifest_entity.h"
#include "app/data/book_overview_entity.h"
#include "app/data/category_entity.h"
#include "app/data/chat_conversation_entity.h"
#include "app/data/chat_message_entity.h"
#include "app/data/collection_schemas.h"
#include "app/data/folder_entity.h"
#include "app/data/lecture_entity.h"
#include "app/data/lecture_result_entity.h"
#include "app/data/media_asset_entity.h"
#include "app/data/media_asset_link_entity.h"
#include "app/data/media_upload_job_entity.h"
#include "app/data/quiz_session_entity.h"
#include "app/data/self_check_attempt_entity.h"
#include "app/data/study_check_entity.h"
#include "app/data/user_profile_entity.h"
#include "app/data/wrong_answer_entity.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace tavoni::test {

// Counts from a fixed moment, so at(3) is three seconds after at(0) in every run and equal offsets
// compare equal.
inline time::Instant at(std::int64_t seconds)
{
    return time::Instant::fromSeconds(1'700'000'000 + seconds);
}

// The title is derived from the server id, which keeps several lectures distinguishable in failure
// output.
inline LectureEntity lecture(const QString &serverId)
{
    LectureEntity row;
    row.serverId = serverId;
    row.title = QStringLiteral("강의 ") + serverId;
    row.createdAt = at(0);
    row.status = QStringLiteral("completed");
    return row;
}

// Notes have no update time unless one is passed, so a test can tell a result with edited notes
// from one without. Both JSON columns hold valid but empty documents.
inline LectureResultEntity result(const QString &serverId, std::optional<time::Instant> notesUpdatedAt = {})
{
    LectureResultEntity row;
    row.serverId = serverId;
    row.scriptSegmentsJson = QStringLiteral("{\"segments\":[]}");
    row.sectionsTreeJson = QStringLiteral("{\"sections\":[]}");
    row.cachedAt = at(0);
    row.notesUpdatedAt = notesUpdatedAt;
    return row;
}

inline FolderEntity folder(const QString &serverId, bool isDefault = false)
{
    FolderEntity row;
    row.serverId = serverId;
    row.name = QStringLiteral("폴더 ") + serverId;
    row.isDefault = isDefault;
    return row;
}

inline CategoryEntity category(const QString &serverId)
{
    CategoryEntity row;
    row.serverId = serverId;
    row.name = QStringLiteral("분류 ") + serverId;
    row.colorCode = QStringLiteral("gray");
    return row;
}

/// A waiting job as a creator makes it: every field without a default assigned.
inline MediaUploadJobEntity job(const QString &mediaJobId)
{
    MediaUploadJobEntity row;
    row.mediaJobId = mediaJobId;
    row.actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
    // The states kept as string constants are copied into a QString, while the enum ones go
    // through storedText; both end up as text columns.
    row.deletionState = QString(MediaJobDeletionState::none);
    // The path is derived from the job id, so two jobs never share a file unless a test sets it
    // so. Nothing is created on disk.
    row.localPath = QStringLiteral("/data/media_inbox/") + mediaJobId + QStringLiteral(".m4a");
    row.localState = QString(MediaJobLocalState::available);
    row.originalDurability = QString(MediaJobDurability::devicePersistent);
    row.serverState = storedText(MediaJobServerState::None);
    row.sourceKind = storedText(MediaJobSourceKind::PickedFile);
    row.uploadState = storedText(MediaJobUploadState::Waiting);
    row.createdAt = at(0);
    return row;
}

// The owner is the same "u1" that the link builder uses, so an asset and its links match without
// further setup.
inline MediaAssetEntity asset(const QString &assetId, const QString &localPath)
{
    MediaAssetEntity row;
    row.assetId = assetId;
    row.ownerUserId = QStringLiteral("u1");
    row.localPath = localPath;
    row.sourceKind = QString(MediaAssetSourceKind::recording);
    row.createdAt = at(0);
    return row;
}

inline MediaAssetLinkEntity link(const QString &assetId, const QString &kind, const QString &referenceId)
{
    MediaAssetLinkEntity row;
    row.assetId = assetId;
    row.kind = kind;
    row.ownerUserId = QStringLiteral("u1");
    row.referenceId = referenceId;
    // The key is computed from owner, kind and reference, but not from the asset. Two links that
    // differ only in their asset therefore get the same key. Changing one of the three fields
    // afterwards leaves the key stale unless it is computed again.
    row.linkKey = MediaAssetLinkEntity::keyFor(QStringLiteral("u1"), kind, referenceId);
    return row;
}

/// A database of every collection in a fresh temporary folder.
class CollectionsTest : public ::testing::Test
{
protected:
    // The schema list can be replaced, so a test can open a folder with fewer or different
    // collections than the full set.
    std::unique_ptr<db::Database> open(
        const QString &folder, const std::vector<const db::CollectionSchema *> &schemas = allCollectionSchemas())
    {
        return db::Database::open(folder, QStringLiteral("default"), schemas);
    }

    // Takes the entity by value: the put fills in the id on this copy, which is then returned. The
    // caller's object stays unchanged, so the id has to be read from the result. Each call is a
    // transaction of its own and must not be made inside another write.
    template<typename E> E stored(E entity)
    {
        database->writeTxn([&](db::WriteTxn &txn) { database->collection<E>().put(txn, entity); });
        return entity;
    }

    template<typename E> std::int64_t count() const { return database->collection<E>().count(); }

    // The schema supplies a pointer to the id member, so this works whether the entity calls it id
    // or localId. The order of the rows is kept.
    template<typename E> std::vector<std::int64_t> idsOf(const std::vector<E> &rows) const
    {
        std::vector<std::int64_t> ids;
        for (const E &row : rows)
            ids.push_back(row.*(E::schema().id()));
        return ids;
    }

    // Sets no sort order, so the ids come in whatever order the query itself gives.
    template<typename E> std::vector<std::int64_t> idsWhere(const db::Condition<E> &condition) const
    {
        return idsOf(database->collection<E>().query().where(condition).findAll());
    }

    // Declared before the database on purpose: members are built in this order and destroyed in
    // reverse. The folder thus exists when the database opens and is removed only after it has
    // closed.
    QTemporaryDir dir;
    // Opened while the fixture is being constructed, so a test body can use it at once and needs
    // no SetUp.
    std::unique_ptr<db::Database> database = open(dir.path());
};

} // namespace tavoni::test
