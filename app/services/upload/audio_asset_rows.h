/*
 * Shared lookups and checks over the asset and link collections. The find functions return an
 * empty optional when there is no record, while checkedOwner, checkUsable and requireIn throw, so
 * callers choose between passing over an asset and stopping.
 */
#pragma once

#include "app/data/media_asset_entity.h"
#include "app/data/media_asset_link_entity.h"
#include "app/services/upload/audio_asset_store.h"
#include "platform/db/database.h"

#include <optional>
#include <stdexcept>

// Reads and checks the asset store's two halves (records and deletion) share; not for other callers.
namespace tavoni::asset_rows {

inline QString checkedOwner(const QString &ownerUserId)
{
    // An id of spaces alone counts as empty, but a valid one is returned as given, untrimmed.
    if (ownerUserId.trimmed().isEmpty())
        throw std::invalid_argument("소유자를 확인하지 못한 원본은 등록하거나 삭제할 수 없습니다.");
    return ownerUserId;
}

inline db::Collection<MediaAssetEntity> assets(db::Database &database)
{
    return database.collection<MediaAssetEntity>();
}

inline db::Collection<MediaAssetLinkEntity> links(db::Database &database)
{
    return database.collection<MediaAssetLinkEntity>();
}

// Finds the asset whatever its owner or deletion state; callers check both themselves.
inline std::optional<MediaAssetEntity> findAsset(db::Database &database, const QString &assetId)
{
    return assets(database).query().where(MediaAssetQueries::assetIdEqualTo(assetId)).findFirst();
}

// The key is made of owner, kind and reference but not the asset, which is how linkInTxn notices a
// reference already tied to another asset.
inline std::optional<MediaAssetLinkEntity> findLink(
    db::Database &database, const QString &ownerUserId, const QString &kind, const QString &referenceId)
{
    return links(database)
        .query()
        .where(MediaAssetLinkQueries::linkKeyEqualTo(MediaAssetLinkEntity::keyFor(ownerUserId, kind, referenceId)))
        .findFirst();
}

inline void checkUsable(const MediaAssetEntity &asset, const QString &ownerUserId)
{
    if (asset.ownerUserId.value() != ownerUserId)
        throw MediaAssetStateError(QStringLiteral("원본 소유 계정이 다릅니다."));
    if (asset.deletionState != MediaAssetDeletionState::present)
        throw MediaAssetStateError(QStringLiteral("삭제 중이거나 기기에 없는 원본은 새로 사용할 수 없습니다."));
}

// For new uses of an asset: it must exist, belong to the owner and be "present".
inline MediaAssetEntity requireIn(db::Database &database, const QString &ownerUserId, const QString &assetId)
{
    std::optional<MediaAssetEntity> asset = findAsset(database, assetId);
    if (!asset)
        throw MediaAssetStateError(QStringLiteral("원본 소유 기록이 없습니다."));
    checkUsable(*asset, ownerUserId);
    return *asset;
}

} // namespace tavoni::asset_rows
