/*
 * Converts a chat's scope to and from JSON. Reading insists on a known kind but lets the folder
 * fields be absent, and the stored form is built on the request form, so a key added to the
 * request is stored too.
 */
#include "app/models/chat/chat_scope.h"

#include "app/models/chat/chat_json_fields.h"

#include <QVariantMap>

namespace tavoni {

std::optional<ChatScope> ChatScope::fromJson(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap object = value.toMap();
    const QVariant kind = object.value(QStringLiteral("kind"));
    if (kind.typeId() != QMetaType::QString)
        return std::nullopt;
    if (kind.toString() == QLatin1String("all"))
        return all();
    // A folder scope comes back even when its id can't be read, so the kind alone doesn't prove
    // that `folderId` is set.
    if (kind.toString() == QLatin1String("folder")) {
        return folder(chat_json::nonEmptyText(object, QStringLiteral("folder_id")),
            chat_json::nonEmptyText(object, QStringLiteral("folder_name")));
    }
    return std::nullopt;
}

QJsonObject ChatScope::toJson() const
{
    QJsonObject object = toRequestJson();
    if (folderName)
        object.insert(QStringLiteral("folder_name"), *folderName);
    return object;
}

QJsonObject ChatScope::toRequestJson() const
{
    // Both kinds carry the "folder_id" key; for all lectures it is null.
    return QJsonObject { { QStringLiteral("kind"),
                             kind == Kind::all ? QStringLiteral("all") : QStringLiteral("folder") },
        { QStringLiteral("folder_id"), chat_json::textOrNull(folderId) } };
}

} // namespace tavoni
