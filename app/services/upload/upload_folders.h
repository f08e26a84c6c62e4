#pragma once

#include "platform/state/service.h"

#include <QSet>
#include <QString>

#include <QHash>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

class AudioAssetStore;

/// The app's own folders for media files waiting to be uploaded and the one way the upload machinery deletes such a
/// file. "media_inbox" holds the copies of picked and shared files, "recordings" the recordings of older versions;
/// both lie directly under the documents folder. The sound extracted from a video while its upload runs waits in
/// ".extract" inside the inbox, named after its job, so that whatever a crash leaves there can be told apart and
/// swept. A deletion reaches only a regular file inside these two folders,
/// never through a link, and never a file the asset store still keeps.
class UploadFolders
{
public:
    /// The store must outlive the folders; its documents folder and owned-path guard are the ones used here.
    explicit UploadFolders(AudioAssetStore &assets);

    /// The inbox folder, made (0700, with missing parents) when absent.
    QString inboxDir() const;
    /// The recordings folder, made (0700, with missing parents) when absent.
    QString recordingsDir() const;
    /// Where the sound extracted from the video of job `mediaJobId` goes: the job id with ".m4a" in the inbox's
    /// ".extract" folder, which is made (0700) when absent. None for an id that is no plain file name.
    std::optional<QString> extractionPathFor(const QString &mediaJobId) const;
    /// Where the sound a recovery extracts from the video of job `mediaJobId` goes: "<id>_recovered.m4a" in the same
    /// folder, so that what a crash leaves there is swept like a transfer's. None for an id that is no plain file name.
    std::optional<QString> recoveryExtractionPathFor(const QString &mediaJobId) const;
    /// Keeps the sweeps away from the extraction at `path` while the returned handle lives: a recovery extracts
    /// without the upload lease that spares a transfer's file.
    [[nodiscard]] std::shared_ptr<void> holdExtraction(const QString &path) const;

    /// True for a path inside the inbox or the recordings folder that the owned-path guard accepts as well: no link
    /// on the way below the documents folder and none at the path itself.
    bool isOwnedLocalPath(const QString &path) const;
    /// Deletes the owned copy at `path` with its ".part" and ".pending.json" companions. A path the asset store
    /// protects, or one outside the two folders, is left alone. Answers false only when one of the three is still
    /// there because the file system failed, so that the caller can try again later; what the guard refuses can
    /// never be deleted here and counts as done.
    bool deleteOwnedLocalCopy(const QString &path) const;
    /// Deletes everything inside the inbox and the recordings folder except the asset store's protected paths:
    /// files through the owned-path guard, then the folders left empty. A link is never followed nor removed; a
    /// failure on one entry leaves it and goes on.
    void emptyFolders() const;
    /// Deletes the file when the owned-path guard lets it; every refusal and error is ignored.
    void deleteFileBestEffort(const QString &path) const;
    /// Deletes the files of the extraction folder whose job `running` does not name (all of them without one),
    /// through the owned-path guard. A link or a subfolder there is left alone.
    void removeExtractions(const std::function<bool(const QString &mediaJobId)> &running = {}) const;
    /// (Files held by `holdExtraction` are spared by both sweeps.)
    /// Deletes the extraction folder with its files, except those of the jobs `running` names; what stays keeps
    /// the folder.
    void removeExtractionFolder(const std::function<bool(const QString &mediaJobId)> &running = {}) const;

private:
    QString folder(const QString &name) const;
    QString extractionFolder() const;
    void emptyFolder(const QString &folder, const QSet<QString> &kept) const;

    std::optional<QString> extractionFile(const QString &mediaJobId, const QString &suffix) const;

    AudioAssetStore &m_assets;
    /// Held extraction file names, with how many holds each.
    std::shared_ptr<QHash<QString, int>> m_held = std::make_shared<QHash<QString, int>>();
};

/// The run's upload folders; the composition root installs them.
extern const state::ServiceProvider<UploadFolders> uploadFoldersProvider;

} // namespace tavoni
