/*
 * Reads one server folder into a record. The id, the name and the category go through checks that
 * throw, while the default flag and the change time are tested by type and silently keep their
 * defaults.
 */
#include "app/services/api/library_records.h"

#include "app/core/api_response_validator.h"

namespace tavoni {

FolderRecord FolderRecord::fromJson(const QVariant &json)
{
    // A value that is no object becomes an empty map here, so it fails at the required "id".
    const ApiResponseValidator v(json.toMap(), QStringLiteral("Folder"));
    FolderRecord folder;
    folder.id = v.requireString(QStringLiteral("id"));
    folder.name = v.requireString(QStringLiteral("name"));
    folder.categoryId = v.nullableString(QStringLiteral("category_id"));
    folder.sortOrder = v.optInt(QStringLiteral("sort_order"));
    const QVariant isDefault = v[QStringLiteral("is_default")];
    // QVariant would turn 1 or "true" into true, so the type is tested first.
    folder.isDefault = isDefault.typeId() == QMetaType::Bool && isDefault.toBool();
    const QVariant updatedAt = v[QStringLiteral("updated_at")];
    if (updatedAt.typeId() == QMetaType::QString)
        folder.updatedAt = updatedAt.toString();
    return folder;
}

} // namespace tavoni
