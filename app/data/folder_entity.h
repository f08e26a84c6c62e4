#pragma once

#include "platform/db/condition.h"
#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavoni {

/// The device's copy of one of the account's folders as the server last reported it. The `serverId` index is not
/// unique: writers keep one row per server id by deleting before they insert.
struct FolderEntity
{
    std::int64_t id = db::kAutoId;
    std::optional<QString> categoryId;
    /// Kept in the stored layout; nothing sets or reads it.
    std::optional<QString> driveFileId;
    bool isDefault = false;
    /// Kept in the stored layout; nothing sets or reads it.
    std::optional<time::Instant> lastSyncedAt;
    db::Required<QString> name;
    db::Required<QString> serverId;
    std::int64_t sortOrder = 0;
    /// The server's "updated_at" text as sent, never parsed: it goes back as the base stamp of a rename.
    std::optional<QString> updatedAt;

    static const db::Schema<FolderEntity> &schema();
};

/// Conditions for queries of FolderEntity. Texts compare exactly, letter case included.
namespace FolderQueries {

db::Condition<FolderEntity> serverIdEqualTo(const QString &serverId);
/// The rows of any of the ids; an empty list selects nothing.
db::Condition<FolderEntity> serverIdAnyOf(const QStringList &serverIds);
db::Condition<FolderEntity> isDefaultEqualTo(bool isDefault);

} // namespace FolderQueries

} // namespace tavoni
