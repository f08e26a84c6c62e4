#include "app/data/folder_entity.h"

#include "app/data/collection_schemas.h"

namespace tavoni {

namespace {
using E = FolderEntity;
}

const db::Schema<FolderEntity> &FolderEntity::schema()
{
    static const db::Schema<FolderEntity> schema { QStringLiteral("FolderEntity"), QStringLiteral("id"), &E::id,
        { db::field("categoryId", &E::categoryId), db::field("driveFileId", &E::driveFileId),
            db::field("isDefault", &E::isDefault), db::field("lastSyncedAt", &E::lastSyncedAt),
            db::field("name", &E::name), db::field("serverId", &E::serverId), db::field("sortOrder", &E::sortOrder),
            db::field("updatedAt", &E::updatedAt) },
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
    return db::eq(&E::serverId, serverId);
}

db::Condition<FolderEntity> serverIdAnyOf(const QStringList &serverIds)
{
    return db::anyOf(&E::serverId, serverIds);
}

db::Condition<FolderEntity> isDefaultEqualTo(bool isDefault)
{
    return db::eq(&E::isDefault, isDefault);
}

} // namespace FolderQueries

} // namespace tavoni
