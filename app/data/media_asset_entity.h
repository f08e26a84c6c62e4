#pragma once

#include "platform/db/condition.h"
#include "platform/db/entity_schema.h"
#include "platform/time/instant.h"

#include <QLatin1String>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavoni {

/// One media file the app keeps on the device as the source of lectures, owned by one account. Its file is the
/// data root joined with `recoveredRelativePath` if set, else with `relativePath` if set, else `localPath`.
struct MediaAssetEntity
{
    std::int64_t id = db::kAutoId;
    /// 32 lower-case hexadecimal digits; unique.
    db::Required<QString> assetId;
    /// The recorder may still be writing the file: such an asset is never claimed for deletion.
    bool captureActive = false;
    db::Required<time::Instant> createdAt;
    bool deleteRequested = false;
    /// The deletion journal, written once when removal starts (see encodeDeletionManifest).
    std::optional<QString> deletionManifest;
    /// A MediaAssetDeletionState text; moves forward only.
    QString deletionState = QStringLiteral("present");
    /// Absolute, normalised path at registration; unique.
    db::Required<QString> localPath;
    /// Never blank.
    db::Required<QString> ownerUserId;
    /// The data-root-relative path of the salvaged copy, when that copy is the asset's playable file.
    std::optional<QString> recoveredRelativePath;
    /// The file relative to the data root, joined with the platform separator.
    std::optional<QString> relativePath;
    /// Raised by one with every change of state, flags, recovery path or links.
    std::int64_t revision = 0;
    /// A MediaAssetSourceKind text.
    db::Required<QString> sourceKind;

    static const db::Schema<MediaAssetEntity> &schema();
};

/// Values of `deletionState`. Only a "present" asset may be linked or used; any other text (an empty one read
/// from a row older than the property included) makes the asset unusable.
namespace MediaAssetDeletionState {
inline constexpr QLatin1String present("present");
inline constexpr QLatin1String deleting("deleting");
inline constexpr QLatin1String deleted("deleted");
} // namespace MediaAssetDeletionState

/// Values of `sourceKind`: a capture of the recorder, or an older file inside the app's storage taken over.
namespace MediaAssetSourceKind {
inline constexpr QLatin1String recording("recording");
inline constexpr QLatin1String legacy("legacy");
} // namespace MediaAssetSourceKind

/// One file of the deletion journal and what it looked like when the journal was written: a file that no longer
/// matches all three values has been replaced since and is not deleted.
struct DeletionManifestFile
{
    /// Relative to the data root, with the platform separator.
    QString relativePath;
    std::int64_t size = 0;
    /// Microseconds since the epoch, as the file system reports them.
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    bool operator==(const DeletionManifestFile &) const = default;
};

/// The journal as stored: a JSON object from each relative path to {"size", "modified", "changed"}.
QString encodeDeletionManifest(const QList<DeletionManifestFile> &files);
/// The files of a stored journal, ordered by path; none when the text is not a JSON object. An entry whose values
/// are not all whole numbers is left out, so its file is never deleted on the strength of it.
std::optional<QList<DeletionManifestFile>> decodeDeletionManifest(const QString &text);

/// Conditions for queries of MediaAssetEntity. Texts compare exactly: letter case counts and paths are not
/// normalised.
namespace MediaAssetQueries {

db::Condition<MediaAssetEntity> assetIdEqualTo(const QString &assetId);
db::Condition<MediaAssetEntity> ownerUserIdEqualTo(const QString &ownerUserId);
db::Condition<MediaAssetEntity> localPathEqualTo(const QString &localPath);
db::Condition<MediaAssetEntity> relativePathEqualTo(const QString &relativePath);
db::Condition<MediaAssetEntity> recoveredRelativePathEqualTo(const QString &recoveredRelativePath);
db::Condition<MediaAssetEntity> deletionStateEqualTo(const QString &deletionState);

} // namespace MediaAssetQueries

} // namespace tavoni
