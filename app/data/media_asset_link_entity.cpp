#include "app/data/media_asset_link_entity.h"

#include "app/data/collection_schemas.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavoni {

namespace {
using E = MediaAssetLinkEntity;
}

const db::Schema<MediaAssetLinkEntity> &MediaAssetLinkEntity::schema()
{
    static const db::Schema<MediaAssetLinkEntity> schema { QStringLiteral("MediaAssetLinkEntity"), QStringLiteral("id"),
        &E::id,
        { db::field("assetId", &E::assetId), db::field("kind", &E::kind), db::field("linkKey", &E::linkKey),
            db::field("ownerUserId", &E::ownerUserId), db::field("referenceId", &E::referenceId) },
        { db::uniqueIndex("linkKey"), db::index("assetId"), db::index("ownerUserId") } };
    return schema;
}

const db::CollectionSchema &mediaAssetLinkEntitySchema()
{
    return MediaAssetLinkEntity::schema();
}

QString MediaAssetLinkEntity::keyFor(const QString &ownerUserId, const QString &kind, const QString &referenceId)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray { ownerUserId, kind, referenceId }).toJson(QJsonDocument::Compact));
}

namespace MediaAssetLinkQueries {

db::Condition<MediaAssetLinkEntity> linkKeyEqualTo(const QString &linkKey)
{
    return db::eq(&E::linkKey, linkKey);
}

db::Condition<MediaAssetLinkEntity> assetIdEqualTo(const QString &assetId)
{
    return db::eq(&E::assetId, assetId);
}

db::Condition<MediaAssetLinkEntity> ownerUserIdEqualTo(const QString &ownerUserId)
{
    return db::eq(&E::ownerUserId, ownerUserId);
}

} // namespace MediaAssetLinkQueries

} // namespace tavoni
