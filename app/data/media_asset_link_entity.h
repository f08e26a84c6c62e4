#pragma once

#include "platform/db/condition.h"
#include "platform/db/entity_schema.h"

#include <QLatin1String>
#include <QString>

#include <cstdint>

namespace tavoni {

/// One use of a media asset, by an upload job or by a lecture. An asset is not deleted while a link names it.
struct MediaAssetLinkEntity
{
    std::int64_t id = db::kAutoId;
    db::Required<QString> assetId;
    /// A MediaAssetLinkKind text.
    db::Required<QString> kind;
    /// keyFor(ownerUserId, kind, referenceId); unique, so one use has at most one asset.
    db::Required<QString> linkKey;
    /// Always the owner of the linked asset.
    db::Required<QString> ownerUserId;
    /// The job's `mediaJobId` for "job", the lecture's server task id for "lecture".
    db::Required<QString> referenceId;

    static const db::Schema<MediaAssetLinkEntity> &schema();

    /// The identity of a use: the compact JSON array of the three texts, e.g. ["u1","lecture","t9"].
    static QString keyFor(const QString &ownerUserId, const QString &kind, const QString &referenceId);
};

/// Values of `kind`.
namespace MediaAssetLinkKind {
inline constexpr QLatin1String job("job");
inline constexpr QLatin1String lecture("lecture");
} // namespace MediaAssetLinkKind

/// Conditions for queries of MediaAssetLinkEntity. Texts compare exactly, letter case included.
namespace MediaAssetLinkQueries {

db::Condition<MediaAssetLinkEntity> linkKeyEqualTo(const QString &linkKey);
db::Condition<MediaAssetLinkEntity> assetIdEqualTo(const QString &assetId);
db::Condition<MediaAssetLinkEntity> ownerUserIdEqualTo(const QString &ownerUserId);

} // namespace MediaAssetLinkQueries

} // namespace tavoni
