/*
 * Describes how folder categories are stored and builds the conditions that select them by server
 * id; running a query is left to the caller.
 */
#include "app/data/category_entity.h"

#include "app/data/collection_schemas.h"

namespace tavoni {

const db::Schema<CategoryEntity> &CategoryEntity::schema()
{
    // A plain index, unlike a replacing one, lets two rows with the same `serverId` stand side by
    // side, so putting a category again does not remove its earlier row.
    static const db::Schema<CategoryEntity> schema { QStringLiteral("CategoryEntity"), QStringLiteral("id"),
        &CategoryEntity::id,
        { db::field("colorCode", &CategoryEntity::colorCode), db::field("driveFileId", &CategoryEntity::driveFileId),
            db::field("lastSyncedAt", &CategoryEntity::lastSyncedAt), db::field("name", &CategoryEntity::name),
            db::field("serverId", &CategoryEntity::serverId), db::field("sortOrder", &CategoryEntity::sortOrder) },
        { db::index("serverId") } };
    return schema;
}

const db::CollectionSchema &categoryEntitySchema()
{
    return CategoryEntity::schema();
}

namespace CategoryQueries {

db::Condition<CategoryEntity> serverIdEqualTo(const QString &serverId)
{
    return db::eq(&CategoryEntity::serverId, serverId);
}

db::Condition<CategoryEntity> serverIdAnyOf(const QStringList &serverIds)
{
    return db::anyOf(&CategoryEntity::serverId, serverIds);
}

} // namespace CategoryQueries

} // namespace tavoni
