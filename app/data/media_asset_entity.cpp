/*
 * Binds the media asset struct to its database collection, turns the deletion journal into text
 * and back, and builds exact-match conditions on single columns. One schema object serves both the
 * typed accessor and the untyped one. The journal goes out through encodeDeletionManifest and
 * comes back through decodeDeletionManifest, which checks every number with wholeNumber before a
 * file is listed again.
 */
#include "app/data/media_asset_entity.h"

#include "app/data/collection_schemas.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tavoni {

namespace {

std::optional<std::int64_t> wholeNumber(const QJsonValue &value)
{
    // A missing member arrives as an undefined value and a quoted number as a string; neither is a
    // double, so both give nothing rather than 0.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Beyond 2^53 a double no longer tells neighbouring integers apart, so such a value cannot be matched exactly.
    if (std::trunc(number) != number || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    // The range check above also keeps this cast defined: a double outside the 64-bit range must
    // not be cast. So 1024.0 gives 1024, while 10.5 and 1e300 have already been turned away.
    return static_cast<std::int64_t>(number);
}

} // namespace

const db::Schema<MediaAssetEntity> &MediaAssetEntity::schema()
{
    static const db::Schema<MediaAssetEntity> schema { QStringLiteral("MediaAssetEntity"), QStringLiteral("id"),
        &MediaAssetEntity::id,
        { db::field("assetId", &MediaAssetEntity::assetId),
            db::field("captureActive", &MediaAssetEntity::captureActive),
            db::field("createdAt", &MediaAssetEntity::createdAt),
            db::field("deleteRequested", &MediaAssetEntity::deleteRequested),
            db::field("deletionManifest", &MediaAssetEntity::deletionManifest),
            db::field("deletionState", &MediaAssetEntity::deletionState),
            db::field("localPath", &MediaAssetEntity::localPath),
            db::field("ownerUserId", &MediaAssetEntity::ownerUserId),
            db::field("recoveredRelativePath", &MediaAssetEntity::recoveredRelativePath),
            db::field("relativePath", &MediaAssetEntity::relativePath),
            db::field("revision", &MediaAssetEntity::revision),
            db::field("sourceKind", &MediaAssetEntity::sourceKind) },
        // Two assets never share an identity or a file: a second one is refused, never allowed to replace the first.
        { db::uniqueIndex("assetId"), db::index("ownerUserId"), db::uniqueIndex("localPath"), db::index("relativePath"),
            db::index("recoveredRelativePath") } };
    return schema;
}

const db::CollectionSchema &mediaAssetEntitySchema()
{
    return MediaAssetEntity::schema();
}

// Paths are the object's keys, so a path listed twice keeps only its last entry. An empty list
// becomes {}, which decodes to an empty list and not to nullopt.
QString encodeDeletionManifest(const QList<DeletionManifestFile> &files)
{
    QJsonObject journal;
    for (const DeletionManifestFile &file : files) {
        // Doubles hold whole numbers exactly up to 2^53. In microseconds that is about 285 years
        // after 1970, so present-day file times survive the round trip unchanged.
        journal.insert(file.relativePath,
            QJsonObject { { QStringLiteral("size"), static_cast<double>(file.size) },
                { QStringLiteral("modified"), static_cast<double>(file.modified) },
                { QStringLiteral("changed"), static_cast<double>(file.changed) } });
    }
    return QString::fromUtf8(QJsonDocument(journal).toJson(QJsonDocument::Compact));
}

std::optional<QList<DeletionManifestFile>> decodeDeletionManifest(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QList<DeletionManifestFile> files;
    const QJsonObject journal = document.object();
    for (auto it = journal.begin(); it != journal.end(); ++it) {
        // A value that is not an object turns into an empty one here; its three lookups then fail
        // and the entry is skipped, as with {"a.m4a": 5}.
        const QJsonObject entry = it.value().toObject();
        const auto size = wholeNumber(entry.value(QStringLiteral("size")));
        const auto modified = wholeNumber(entry.value(QStringLiteral("modified")));
        const auto changed = wholeNumber(entry.value(QStringLiteral("changed")));
        // Filled by position: the three numbers share one type, so a swapped order would still
        // compile.
        if (size && modified && changed)
            files.append({ it.key(), *size, *modified, *changed });
    }
    return files;
}

namespace MediaAssetQueries {

db::Condition<MediaAssetEntity> assetIdEqualTo(const QString &assetId)
{
    return db::eq(&MediaAssetEntity::assetId, assetId);
}

db::Condition<MediaAssetEntity> ownerUserIdEqualTo(const QString &ownerUserId)
{
    return db::eq(&MediaAssetEntity::ownerUserId, ownerUserId);
}

db::Condition<MediaAssetEntity> localPathEqualTo(const QString &localPath)
{
    return db::eq(&MediaAssetEntity::localPath, localPath);
}

// Tests this column alone. An asset with a recovered path plays that file instead, so a lookup by
// file has to consider both columns.
db::Condition<MediaAssetEntity> relativePathEqualTo(const QString &relativePath)
{
    return db::eq(&MediaAssetEntity::relativePath, relativePath);
}

db::Condition<MediaAssetEntity> recoveredRelativePathEqualTo(const QString &recoveredRelativePath)
{
    return db::eq(&MediaAssetEntity::recoveredRelativePath, recoveredRelativePath);
}

db::Condition<MediaAssetEntity> deletionStateEqualTo(const QString &deletionState)
{
    return db::eq(&MediaAssetEntity::deletionState, deletionState);
}

} // namespace MediaAssetQueries

} // namespace tavoni
