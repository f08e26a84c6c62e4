#include "app/services/upload/pending_recording_service.h"

#include "app/data/local_database.h"
#include "app/data/media_upload_job_entity.h"
#include "app/services/installed_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/legacy_recording_path.h"
#include "app/services/upload/owned_paths.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_folders.h"
#include "platform/async/next_turn.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/time/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace tavoni {

namespace {

const QString kSidecarSuffix = QStringLiteral(".pending.json");

/// True when an upload job's file is at `path`; the job owns the recording from then on.
bool heldByJob(const QString &path)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database || path.isEmpty())
        return false;
    return database->collection<MediaUploadJobEntity>()
        .query()
        .where(MediaUploadJobQueries::localPathEqualTo(path))
        .findFirst()
        .has_value();
}

} // namespace

PendingRecordingService::PendingRecordingService(
    AudioAssetStore &assets, UploadFolders &folders, UploadAccountScope &scope, time::Clock &clock)
    : m_assets(assets)
    , m_folders(folders)
    , m_scope(scope)
    , m_clock(clock)
{
}

QList<PendingRecordingEntity> PendingRecordingService::getAll(std::optional<QString> ownerUserId) const
{
    if (!ownerUserId) {
        if (const std::optional<UploadAccountScopeToken> active = m_scope.captureActive())
            ownerUserId = active->ownerUserId;
    }
    const QString folder = m_folders.recordingsDir();
    if (!QFileInfo(folder).isDir())
        throw std::runtime_error("the recordings folder cannot be made");
    const OwnedPaths &owned = m_assets.ownedPaths();

    QList<PendingRecordingEntity> listed;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString sidecar = OwnedPaths::normalized(entry.filePath());
        if (!sidecar.endsWith(kSidecarSuffix))
            continue;
        try {
            QFile file(sidecar);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
            if (!document.isObject())
                continue;
            const QJsonObject json = document.object();
            const QString sidecarOwner = json.value(QStringLiteral("ownerUserId")).toString();
            if (!sidecarOwner.isEmpty() && sidecarOwner != ownerUserId)
                continue;
            const QString stored = json.value(QStringLiteral("filePath")).toString();
            const QString rebased = resolveLegacyRecordingPath(stored, owned.documentsRoot());
            if (heldByJob(stored) || heldByJob(rebased))
                continue;
            PendingRecordingEntity recording = PendingRecordingEntity::fromJson(json, m_clock.now());
            recording.filePath = rebased;
            // Beside its file in this folder, the sidecar can name nothing elsewhere; the guard then refuses links
            // at either of them or on the way to the folder.
            if (rebased.isEmpty() || !QDir::isAbsolutePath(rebased)
                || OwnedPaths::normalized(rebased) + kSidecarSuffix != sidecar || !owned.isOwned(rebased)
                || !owned.isOwned(sidecar))
                continue;
            if (QFileInfo::exists(rebased))
                listed.append(std::move(recording));
            else
                owned.deleteFile(sidecar);
        } catch (const std::exception &) {
            // One sidecar that cannot be read or placed never hides the others.
        }
    }
    std::stable_sort(listed.begin(), listed.end(),
        [](const PendingRecordingEntity &a, const PendingRecordingEntity &b) { return a.startedAt < b.startedAt; });
    return listed;
}

void PendingRecordingService::remove(const QString &localId)
{
    forget(localId, false);
}

void PendingRecordingService::discard(const QString &localId)
{
    forget(localId, true);
}

void PendingRecordingService::forget(const QString &localId, bool withAudio)
{
    const QList<PendingRecordingEntity> listed = getAll();
    const auto match = std::find_if(listed.begin(), listed.end(),
        [&](const PendingRecordingEntity &recording) { return recording.localId == localId; });
    if (match == listed.end())
        return;
    if (withAudio && !m_assets.protectedPaths().contains(OwnedPaths::normalized(match->filePath)))
        deleteBestEffort(match->filePath);
    deleteBestEffort(match->sidecarPath());
    async::postToNextTurn([changes = QPointer<db::ChangeWatcher>(&m_changes)] {
        if (changes)
            Q_EMIT changes->changed();
    });
}

void PendingRecordingService::deleteBestEffort(const QString &path) const
{
    // Listing checked the path; the guard checks it again at deletion, so a link swapped in meanwhile is refused.
    m_assets.ownedPaths().deleteFile(path);
}

const state::ServiceProvider<PendingRecordingService> pendingRecordingServiceProvider { QStringLiteral(
                                                                                            "pendingRecordingService"),
    state::Lifetime::KeepAlive, requireInstalled<PendingRecordingService>("the pending recordings") };

} // namespace tavoni
