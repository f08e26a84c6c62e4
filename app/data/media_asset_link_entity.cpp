/*
 * Defines the stored form of the links between media assets and their uses, the key that
 * identifies a use, and the conditions to find links by key, asset or owner. The unique index on
 * the key is what holds a use to one asset.
 */
#include "app/data/media_asset_link_entity.h"

#include "app/data/collection_schemas.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavoni {

const db::Schema<MediaAssetLinkEntity> &MediaAssetLinkEntity::schema()
{
    static const db::Schema<MediaAssetLinkEntity> schema { QStringLiteral("MediaAssetLinkEntity"), QStringLiteral("id"),
        &MediaAssetLinkEntity::id,
        { db::field("assetId", &MediaAssetLinkEntity::assetId), db::field("kind", &MediaAssetLinkEntity::kind),
            db::field("linkKey", &MediaAssetLinkEntity::linkKey),
            db::field("ownerUserId", &MediaAssetLinkEntity::ownerUserId),
            db::field("referenceId", &MediaAssetLinkEntity::referenceId) },
        { db::uniqueIndex("linkKey"), db::index("assetId"), db::index("ownerUserId") } };
    return schema;
}

const db::CollectionSchema &mediaAssetLinkEntitySchema()
{
    return MediaAssetLinkEntity::schema();
}

// JSON quoting keeps the parts apart: with a plain "-" between them, "a-b" and "c" would give the
// same key as "a" and "b-c". The order of the parts matters, and stored keys are compared as text,
// so another form would no longer match existing rows.
QString MediaAssetLinkEntity::keyFor(const QString &ownerUserId, const QString &kind, const QString &referenceId)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray { ownerUserId, kind, referenceId }).toJson(QJsonDocument::Compact));
}

namespace MediaAssetLinkQueries {

db::Condition<MediaAssetLinkEntity> linkKeyEqualTo(const QString &linkKey)
{
    return db::eq(&MediaAssetLinkEntity::linkKey, linkKey);
}

// May match several rows, since one asset can serve a job and a lecture.
db::Condition<MediaAssetLinkEntity> assetIdEqualTo(const QString &assetId)
{
    return db::eq(&MediaAssetLinkEntity::assetId, assetId);
}

db::Condition<MediaAssetLinkEntity> ownerUserIdEqualTo(const QString &ownerUserId)
{
    return db::eq(&MediaAssetLinkEntity::ownerUserId, ownerUserId);
}

} // namespace MediaAssetLinkQueries

} // namespace tavoni
