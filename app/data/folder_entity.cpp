/*
 * Declares how folder rows are stored and offers the filters used to find them by server id or
 * default mark. The conditions only describe a selection; the caller puts them into a query.
 */
#include "app/data/folder_entity.h"

#include "app/data/collection_schemas.h"

namespace tavoni {

const db::Schema<FolderEntity> &FolderEntity::schema()
{
    // Created once, on first use. Each string is the name in the stored layout, so it must stay as
    // it is even when the member beside it is renamed.
    static const db::Schema<FolderEntity> schema { QStringLiteral("FolderEntity"), QStringLiteral("id"),
        &FolderEntity::id,
        { db::field("categoryId", &FolderEntity::categoryId), db::field("driveFileId", &FolderEntity::driveFileId),
            db::field("isDefault", &FolderEntity::isDefault), db::field("lastSyncedAt", &FolderEntity::lastSyncedAt),
            db::field("name", &FolderEntity::name), db::field("serverId", &FolderEntity::serverId),
            db::field("sortOrder", &FolderEntity::sortOrder), db::field("updatedAt", &FolderEntity::updatedAt) },
        { db::index("serverId") } };
    return schema;
}

const db::CollectionSchema &folderEntitySchema()
{
    return FolderEntity::schema();
}

namespace FolderQueries {

db::Condition<FolderEntity> serverIdEqualTo(const QString &serverId)
{
    return db::eq(&FolderEntity::serverId, serverId);
}

db::Condition<FolderEntity> serverIdAnyOf(const QStringList &serverIds)
{
    return db::anyOf(&FolderEntity::serverId, serverIds);
}

db::Condition<FolderEntity> isDefaultEqualTo(bool isDefault)
{
    return db::eq(&FolderEntity::isDefault, isDefault);
}

} // namespace FolderQueries

} // namespace tavoni
