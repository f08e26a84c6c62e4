#include "app/services/library/folder.h"

#include "app/core/api_response_validator.h"

namespace tavoni {

Folder Folder::fromJson(const QVariant &json)
{
    const ApiResponseValidator v(json.toMap(), QStringLiteral("Folder"));
    Folder folder;
    folder.id = v.requireString(QStringLiteral("id"));
    folder.name = v.requireString(QStringLiteral("name"));
    folder.categoryId = v.nullableString(QStringLiteral("category_id"));
    folder.sortOrder = v.optInt(QStringLiteral("sort_order"));
    const QVariant isDefault = v[QStringLiteral("is_default")];
    folder.isDefault = isDefault.typeId() == QMetaType::Bool && isDefault.toBool();
    const QVariant updatedAt = v[QStringLiteral("updated_at")];
    if (updatedAt.typeId() == QMetaType::QString)
        folder.updatedAt = updatedAt.toString();
    return folder;
}

Folder Folder::fromEntity(const FolderEntity &row)
{
    return { row.serverId.value(), row.name.value(), row.categoryId, row.sortOrder, row.isDefault, row.updatedAt };
}

FolderEntity Folder::toEntity() const
{
    FolderEntity row;
    row.serverId = id;
    row.name = name;
    row.categoryId = categoryId;
    row.sortOrder = sortOrder;
    row.isDefault = isDefault;
    row.updatedAt = updatedAt;
    return row;
}

} // namespace tavoni
