#include "app/services/upload/upload_folders.h"

#include "app/services/installed_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/owned_paths.h"
#include "platform/paths/files_below.h"
#include "platform/paths/private_files.h"

#include <QDir>
#include <QFileInfo>

namespace tavoni {

namespace {

const QString kInbox = QStringLiteral("media_inbox");
const QString kRecordings = QStringLiteral("recordings");
const QString kExtractions = QStringLiteral(".extract");
const QString kExtractionSuffix = QStringLiteral(".m4a");
const QString kRecoverySuffix = QStringLiteral("_recovered.m4a");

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

QString UploadFolders::extractionFolder() const
{
    return m_assets.documentsRoot() + QLatin1Char('/') + kInbox + QLatin1Char('/') + kExtractions;
}

std::optional<QString> UploadFolders::extractionPathFor(const QString &mediaJobId) const
{
    return extractionFile(mediaJobId, kExtractionSuffix);
}

std::optional<QString> UploadFolders::recoveryExtractionPathFor(const QString &mediaJobId) const
{
    return extractionFile(mediaJobId, kRecoverySuffix);
}

std::shared_ptr<void> UploadFolders::holdExtraction(const QString &path) const
{
    const QString name = QFileInfo(path).fileName();
    ++(*m_held)[name];
    return std::shared_ptr<void>(nullptr, [held = m_held, name](void *) {
        if (--(*held)[name] <= 0)
            held->remove(name);
    });
}

std::optional<QString> UploadFolders::extractionFile(const QString &mediaJobId, const QString &suffix) const
{
    // The id becomes a file name: one that could name another folder or hide among dot files is no job's.
    if (mediaJobId.isEmpty() || mediaJobId.startsWith(QLatin1Char('.')) || mediaJobId.contains(QLatin1Char('/'))
        || mediaJobId.contains(QLatin1Char('\\')) || mediaJobId.contains(QChar(0)))
        return std::nullopt;
    const QString dir = extractionFolder();
    if (!paths::ensureDir(dir))
        return std::nullopt;
    return dir + QLatin1Char('/') + mediaJobId + suffix;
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

bool UploadFolders::deleteOwnedLocalCopy(const QString &path) const
{
    const QString absolute = OwnedPaths::normalized(path);
    if (absolute.isEmpty())
        return true;
    for (const QString &kept : m_assets.protectedPaths()) {
        if (OwnedPaths::normalized(kept) == absolute)
            return true;
    }
    if (!isOwnedLocalPath(absolute))
        return true;
    bool gone = true;
    for (const QString &file :
        { absolute, absolute + QStringLiteral(".part"), absolute + QStringLiteral(".pending.json") })
        gone = m_assets.ownedPaths().deleteFile(file) != paths::BelowOutcome::failed && gone;
    return gone;
}

void UploadFolders::emptyFolders() const
{
    QSet<QString> kept;
    for (const QString &path : m_assets.protectedPaths())
        kept.insert(OwnedPaths::normalized(path));
    for (const QString &name : { kInbox, kRecordings })
        emptyFolder(m_assets.documentsRoot() + QLatin1Char('/') + name, kept);
}

void UploadFolders::emptyFolder(const QString &folder, const QSet<QString> &kept) const
{
    // A link is left where it is: following it would reach files this app does not own, and the guard refuses to
    // remove one. The listing itself may still pass a link swapped in meanwhile; every deletion below walks from
    // the documents folder again without following links, so such a swap only makes it refuse.
    if (QFileInfo(folder).isSymLink() || !QFileInfo(folder).isDir())
        return;
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString path = OwnedPaths::normalized(folder + QLatin1Char('/') + entry.fileName());
        if (kept.contains(path) || entry.isSymLink())
            continue;
        if (entry.isDir()) {
            emptyFolder(path, kept);
            // A folder still holding a kept file stays.
            if (const std::optional<QString> relative = m_assets.ownedPaths().relativeOf(path))
                paths::removeEmptyFolderBelow(m_assets.documentsRoot(), *relative);
            continue;
        }
        m_assets.ownedPaths().deleteFile(path);
    }
}

void UploadFolders::deleteFileBestEffort(const QString &path) const
{
    if (path.isEmpty())
        return;
    m_assets.ownedPaths().deleteFile(path);
}

void UploadFolders::removeExtractions(const std::function<bool(const QString &mediaJobId)> &running) const
{
    const QString dir = extractionFolder();
    if (QFileInfo(dir).isSymLink() || !QFileInfo(dir).isDir())
        return;
    // Nothing but transfers and recoveries write here, so a file of another name is as much a leftover as a job's.
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        const QString name = entry.fileName();
        if (m_held->contains(name))
            continue;
        if (running && name.endsWith(kExtractionSuffix) && running(name.chopped(kExtractionSuffix.size())))
            continue;
        m_assets.ownedPaths().deleteFile(dir + QLatin1Char('/') + name);
    }
}

void UploadFolders::removeExtractionFolder(const std::function<bool(const QString &mediaJobId)> &running) const
{
    removeExtractions(running);
    paths::removeEmptyFolderBelow(m_assets.documentsRoot(), kInbox + QLatin1Char('/') + kExtractions);
}

const state::ServiceProvider<UploadFolders> uploadFoldersProvider { QStringLiteral("uploadFolders"),
    state::Lifetime::KeepAlive, requireInstalled<UploadFolders>("the upload folders") };

} // namespace tavoni
