/*
 * Lists the recordings that sidecar files in the recordings folder describe, and deletes them on
 * request. The folder itself holds the state: getAll reads it through readTrustedSidecar, then
 * drops entries of other owners and those an upload job holds in the local database. remove and
 * discard share forget, which lists again before it deletes, so an id reaches only files that
 * passed the checks in that same call.
 */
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
    // With no database open no job can be found, so the recording counts as free and stays listed.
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

std::optional<TrustedSidecar> readTrustedSidecar(const QString &path, const OwnedPaths &owned, time::Instant now)
{
    // Normalised first, because both the suffix test and the comparison with the audio path below
    // work on plain strings.
    const QString sidecar = OwnedPaths::normalized(path);
    // The guard comes before the read: a link in the sidecar's place is not even opened.
    if (!sidecar.endsWith(kSidecarSuffix) || !owned.isOwned(sidecar))
        return std::nullopt;
    QFile file(sidecar);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Malformed or empty content gives a null document, which is not an object, so it leaves by
    // the same return as a JSON array.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject json = document.object();
    TrustedSidecar trusted;
    trusted.path = sidecar;
    // A missing or non-string value reads as an empty string, which isFor takes as "no account
    // named".
    trusted.ownerUserId = json.value(QStringLiteral("ownerUserId")).toString();
    trusted.recording = PendingRecordingEntity::fromJson(json, now);
    // Kept before the rebase overwrites filePath: a job may hold the recording under either path,
    // and getAll asks for both.
    trusted.storedFilePath = trusted.recording.filePath;
    const QString rebased = resolveLegacyRecordingPath(trusted.storedFilePath, owned.documentsRoot());
    trusted.recording.filePath = rebased;
    // Beside its sidecar in the recordings folder, the file can be nothing elsewhere; the guard then refuses links
    // at it or on the way to the folder.
    const std::optional<QString> relative
        = rebased.isEmpty() || !QDir::isAbsolutePath(rebased) ? std::nullopt : owned.relativeOf(rebased);
    // For a sidecar "recordings/a.m4a.pending.json" only the audio file "recordings/a.m4a" passes;
    // naming "recordings/b.m4a" fails the comparison even though that file lies in the same
    // folder.
    if (!relative || !relative->startsWith(QStringLiteral("recordings/"))
        || OwnedPaths::normalized(rebased) + kSidecarSuffix != sidecar || !owned.isOwned(rebased))
        return std::nullopt;
    return trusted;
}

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
    // While no account is active the owner stays unset, and a named owner never equals an unset
    // one in isFor, so just the sidecars without an owner pass.
    if (!ownerUserId) {
        if (const std::optional<UploadAccountScopeToken> active = m_scope.captureActive())
            ownerUserId = active->ownerUserId;
    }
    const QString folder = m_folders.recordingsDir();
    // QDir lists a missing folder as empty, so without this test a failure would look like "no
    // recordings".
    if (!QFileInfo(folder).isDir())
        throw std::runtime_error("the recordings folder cannot be made");
    const OwnedPaths &owned = m_assets.ownedPaths();

    QList<PendingRecordingEntity> listed;
    // The audio files come through this loop too and drop out at the suffix test in
    // readTrustedSidecar.
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        try {
            std::optional<TrustedSidecar> sidecar = readTrustedSidecar(entry.filePath(), owned, m_clock.now());
            // These tests come before the existence check, so a sidecar of another account or of a
            // running job is not deleted when its audio file is gone.
            if (!sidecar || !sidecar->isFor(ownerUserId) || heldByJob(sidecar->storedFilePath)
                || heldByJob(sidecar->recording.filePath))
                continue;
            if (QFileInfo::exists(sidecar->recording.filePath))
                listed.append(std::move(sidecar->recording));
            else
                owned.deleteFile(sidecar->path);
        } catch (const std::exception &) {
            // One sidecar that cannot be read or placed never hides the others.
        }
    }
    // Stable, so recordings with the same start keep the name order of the folder listing.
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
    // Without an owner argument this covers the active account, so another account's id is not
    // found here.
    const QList<PendingRecordingEntity> listed = getAll();
    const auto match = std::find_if(listed.begin(), listed.end(),
        [&](const PendingRecordingEntity &recording) { return recording.localId == localId; });
    if (match == listed.end())
        return;
    // The audio goes first: if the process stops between the two deletions, the sidecar left
    // behind is cleared by the next listing, whereas audio without a sidecar would no longer be
    // listed.
    if (withAudio && !m_assets.protectedPaths().contains(OwnedPaths::normalized(match->filePath)))
        deleteBestEffort(match->filePath);
    deleteBestEffort(match->sidecarPath());
    // The service may be destroyed before that turn runs; the QPointer is null by then and nothing
    // is emitted. The results of the deletions are not looked at, so the signal means "list
    // again", not "the files are gone".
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
