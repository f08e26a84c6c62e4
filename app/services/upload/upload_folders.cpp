#include "app/services/upload/upload_folders.h"

#include "app/services/installed_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/owned_paths.h"
#include "platform/paths/private_files.h"

namespace tavoni {

namespace {

const QString kInbox = QStringLiteral("media_inbox");
const QString kRecordings = QStringLiteral("recordings");

} // namespace

UploadFolders::UploadFolders(AudioAssetStore &assets)
    : m_assets(assets)
{
}

QString UploadFolders::folder(const QString &name) const
{
    const QString path = m_assets.documentsRoot() + QLatin1Char('/') + name;
    paths::ensureDir(path);
    return path;
}

QString UploadFolders::inboxDir() const
{
    return folder(kInbox);
}

QString UploadFolders::recordingsDir() const
{
    return folder(kRecordings);
}

bool UploadFolders::isOwnedLocalPath(const QString &path) const
{
    if (path.isEmpty())
        return false;
    const std::optional<QString> relative = m_assets.ownedPaths().relativeOf(path);
    if (!relative)
        return false;
    const QString top = relative->section(QLatin1Char('/'), 0, 0);
    if (top != kInbox && top != kRecordings)
        return false;
    // The lexical test alone would let a folder swapped for a link carry a deletion outside.
    return m_assets.ownedPaths().isOwned(path);
}

void UploadFolders::deleteOwnedLocalCopy(const QString &path) const
{
    const QString absolute = OwnedPaths::normalized(path);
    if (absolute.isEmpty())
        return;
    for (const QString &kept : m_assets.protectedPaths()) {
        if (OwnedPaths::normalized(kept) == absolute)
            return;
    }
    if (!isOwnedLocalPath(absolute))
        return;
    deleteFileBestEffort(absolute);
    deleteFileBestEffort(absolute + QStringLiteral(".part"));
    deleteFileBestEffort(absolute + QStringLiteral(".pending.json"));
}

void UploadFolders::deleteFileBestEffort(const QString &path) const
{
    if (path.isEmpty())
        return;
    m_assets.ownedPaths().deleteFile(path);
}

const state::ServiceProvider<UploadFolders> uploadFoldersProvider { QStringLiteral("uploadFolders"),
    state::Lifetime::KeepAlive, requireInstalled<UploadFolders>("the upload folders") };

} // namespace tavoni
