#pragma once

#include "platform/db/condition.h"
#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavoni {

/// The device's copy of one folder category. Written and cleared only; nothing reads the rows back. The
/// `serverId` index is not unique: writers delete a server id's rows before they put its new one.
struct CategoryEntity
{
    std::int64_t id = db::kAutoId;
    /// "gray" when the server gives none.
    db::Required<QString> colorCode;
    /// Kept in the stored layout; nothing sets or reads it.
    std::optional<QString> driveFileId;
    /// Kept in the stored layout; nothing sets or reads it.
    std::optional<time::Instant> lastSyncedAt;
    db::Required<QString> name;
    db::Required<QString> serverId;
    std::int64_t sortOrder = 0;

    static const db::Schema<CategoryEntity> &schema();
};

/// Conditions for queries of CategoryEntity. Texts compare exactly, letter case included.
namespace CategoryQueries {

db::Condition<CategoryEntity> serverIdEqualTo(const QString &serverId);
/// The rows of any of the ids; an empty list selects nothing.
db::Condition<CategoryEntity> serverIdAnyOf(const QStringList &serverIds);

} // namespace CategoryQueries

} // namespace tavoni
