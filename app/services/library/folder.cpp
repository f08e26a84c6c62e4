/*
 * Copies a folder's six fields between its stored row and its in-memory form; the database id is
 * not carried over in either direction.
 */
#include "app/services/library/folder.h"

namespace tavoni {

Folder Folder::fromEntity(const FolderEntity &row)
{
    return { { row.serverId.value(), row.name.value(), row.categoryId, row.sortOrder, row.isDefault, row.updatedAt } };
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
