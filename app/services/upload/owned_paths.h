#pragma once

#include "platform/paths/files_below.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni {

/// The one guard every deletion of the upload machinery goes through. The app owns only files inside five folders
/// of its documents folder ("audio_assets", "recordings", "media_inbox", "audio", "share_inbox"); a path counts as
/// owned only when it lies there with no link anywhere below the documents folder: not the file itself, not a folder on
/// the way. A lexical test is not enough: a folder swapped for a link would let a deletion reach outside. Deleting also
/// never follows a link (the no-follow walk of files_below), so a swap between test and deletion is refused.
class OwnedPaths
{
public:
    /// `documentsRoot` may itself be reached through links (a Documents folder moved elsewhere).
    explicit OwnedPaths(QString documentsRoot);

    /// The documents folder, absolute and normalised (links not resolved).
    const QString &documentsRoot() const { return m_root; }
    /// The five folders the app owns below the documents folder.
    static const QStringList &ownedFolders();

    /// `path` made absolute (against the working folder) and normalised, links not resolved.
    static QString normalized(const QString &path);
    /// The "/"-separated path of `path` below the documents folder, or none when it does not lie strictly inside.
    std::optional<QString> relativeOf(const QString &path) const;
    /// The documents folder joined with a relative path, normalised; none when the result leaves the folder.
    std::optional<QString> joined(const QString &relativePath) const;

    /// True only when `path` lies inside one of the owned folders (below it, not the folder itself), every folder
    /// from its parent up to the documents folder is a real folder or absent, and the path is absent or a regular
    /// file (not a link) whose resolved path is the resolved documents folder joined with its relative part.
    bool isOwned(const QString &path) const;

    /// The stamp of the regular file at an owned path, read without following links; `refused` when the path is
    /// not owned or is no regular file.
    paths::BelowOutcome stat(const QString &path, paths::FileStamp *stamp = nullptr, QString *error = nullptr) const;
    /// Deletes the regular file at an owned path while its stamp still equals `expected`; a path that is not
    /// owned is `refused` and left alone.
    paths::BelowOutcome deleteFile(
        const QString &path, const paths::FileStamp &expected, QString *error = nullptr) const;
    /// Deletes the regular file at an owned path as it is now.
    paths::BelowOutcome deleteFile(const QString &path, QString *error = nullptr) const;
    /// Deletes the empty folder at `path` when it lies inside one of the owned folders (below it, not the folder
    /// itself); a link there or on the way is `refused`, a folder still holding something `failed`.
    paths::BelowOutcome removeEmptyFolder(const QString &path, QString *error = nullptr) const;

private:
    QString m_root;
};

} // namespace tavoni
