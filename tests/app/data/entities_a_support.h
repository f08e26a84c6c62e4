/*
 * Builds lecture, folder and media rows with fixed contents and offers a fixture with a database
 * to put them in. The builders only fill a struct; a row gets its id when stored() puts it, and
 * the returned copy carries that id for comparison with what idsWhere() finds. Times count from
 * one fixed instant, so the rows do not depend on the clock.
 */
#pragma once

#include "app/data/category_entity.h"
#include "app/data/collection_schemas.h"
#include "app/data/folder_entity.h"
#include "app/data/lecture_entity.h"
#include "app/data/lecture_result_entity.h"
#include "app/data/media_asset_entity.h"
#include "app/data/media_asset_link_entity.h"
#include "app/data/media_upload_job_entity.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/event_loop.h"

#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <type_traits>
#include <vector>

// Stands in the global namespace because gtest finds PrintTo through the namespace of its
// argument, and QString is global.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tavoni::test {

/// The lecture, folder and media collections.
inline std::vector<const db::CollectionSchema *> collectionsA()
{
    return { &categoryEntitySchema(), &folderEntitySchema(), &lectureEntitySchema(), &lectureResultEntitySchema(),
        &mediaUploadJobEntitySchema(), &mediaAssetEntitySchema(), &mediaAssetLinkEntitySchema() };
}

// The offset is in whole seconds: at(999) lies one second before at(1000).
inline time::Instant at(std::int64_t seconds)
{
    return time::Instant::fromSeconds(1'700'000'000 + seconds);
}

// Folder, last play time and local deletion time are left unset, so a test that filters on them
// sets them itself.
inline LectureEntity lecture(const QString &serverId)
{
    LectureEntity row;
    row.serverId = serverId;
    row.title = QStringLiteral("강의 ") + serverId;
    row.createdAt = at(0);
    row.status = QStringLiteral("completed");
    return row;
}

inline LectureResultEntity result(const QString &serverId, std::optional<time::Instant> notesUpdatedAt = {})
{
    LectureResultEntity row;
    row.serverId = serverId;
    // With no segments the row counts as not complete; a test that needs isComplete() to hold puts
    // in at least one.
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
    row.deletionState = QString(MediaJobDeletionState::none);
    // job("media_1") gets "/data/media_inbox/media_1.m4a". It is only text; no file is made.
    row.localPath = QStringLiteral("/data/media_inbox/") + mediaJobId + QStringLiteral(".m4a");
    row.localState = QString(MediaJobLocalState::available);
    row.originalDurability = QString(MediaJobDurability::devicePersistent);
    row.serverState = storedText(MediaJobServerState::None);
    row.sourceKind = storedText(MediaJobSourceKind::PickedFile);
    row.uploadState = storedText(MediaJobUploadState::Waiting);
    row.createdAt = at(0);
    return row;
}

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
    // The key comes from owner, kind and reference without the asset id, so links of two assets to
    // the same reference get equal keys.
    row.linkKey = MediaAssetLinkEntity::keyFor(QStringLiteral("u1"), kind, referenceId);
    return row;
}

/// A database of the collections above in a fresh temporary folder.
class CollectionsTest : public ::testing::Test
{
protected:
    std::unique_ptr<db::Database> open(const QString &folder)
    {
        return db::Database::open(folder, QStringLiteral("default"), collectionsA());
    }

    // Taken by value: put writes the new id into the copy, which is handed back. An exception from
    // the transaction reaches the caller.
    template<typename E> E stored(E entity)
    {
        database->writeTxn([&](db::WriteTxn &txn) { database->collection<E>().put(txn, entity); });
        return entity;
    }

    template<typename E> std::int64_t count() const { return database->collection<E>().count(); }

    template<typename E> std::vector<std::int64_t> idsWhere(const db::Condition<E> &condition) const
    {
        std::vector<std::int64_t> ids;
        // Reads the id through the member pointer of the schema, so the helper needs no common
        // name for the id member.
        for (const E &row : database->collection<E>().query().where(condition).findAll())
            ids.push_back(row.*(E::schema().id()));
        return ids;
    }

    // Declared before the database: the folder exists when the database opens in it and is removed
    // only after the database is gone.
    QTemporaryDir dir;
    std::unique_ptr<db::Database> database = open(dir.path());
};

} // namespace tavoni::test
