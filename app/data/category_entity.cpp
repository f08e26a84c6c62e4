#include "app/data/category_entity.h"

#include "app/data/collection_schemas.h"

namespace tavoni {

namespace {
using E = CategoryEntity;
}

const db::Schema<CategoryEntity> &CategoryEntity::schema()
{
    static const db::Schema<CategoryEntity> schema { QStringLiteral("CategoryEntity"), QStringLiteral("id"), &E::id,
        { db::field("colorCode", &E::colorCode), db::field("driveFileId", &E::driveFileId),
            db::field("lastSyncedAt", &E::lastSyncedAt), db::field("name", &E::name),
            db::field("serverId", &E::serverId), db::field("sortOrder", &E::sortOrder) },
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
    return db::eq(&E::serverId, serverId);
}

db::Condition<CategoryEntity> serverIdAnyOf(const QStringList &serverIds)
{
    return db::anyOf(&E::serverId, serverIds);
}

} // namespace CategoryQueries

} // namespace tavoni
