/*
 * Decides whether the upload code may touch a path, and passes on only those that qualify. A path
 * is first made absolute and clean, then cut to its part below the documents root; isOwned tests
 * that part against the owned folder names and then looks at the disk. stat and the deletions give
 * the root and the relative part, not the full path, to the files_below functions, which do the
 * disk work. Nothing but the root is kept, so each call looks at the disk afresh.
 */
#include "app/services/upload/owned_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <sys/stat.h>

namespace tavoni {

namespace {

enum class Kind { absent, folder, file, other, unreadable };

// lstat looks at a link itself, so a link comes out as `other` even when it points to a regular
// file. Only ENOENT counts as absent; a failure such as a denied permission is `unreadable`, which
// isOwned refuses.
Kind kindOf(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT ? Kind::absent : Kind::unreadable;
    if (S_ISDIR(status.st_mode))
        return Kind::folder;
    if (S_ISREG(status.st_mode))
        return Kind::file;
    return Kind::other;
}

std::optional<QString> realPath(const QString &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return std::nullopt;
    return QFile::decodeName(resolved);
}

} // namespace

OwnedPaths::OwnedPaths(QString documentsRoot)
    : m_root(normalized(documentsRoot))
{
}

const QStringList &OwnedPaths::ownedFolders()
{
    static const QStringList folders { QStringLiteral("audio_assets"), QStringLiteral("recordings"),
        QStringLiteral("media_inbox"), QStringLiteral("audio"), QStringLiteral("share_inbox") };
    return folders;
}

QString OwnedPaths::normalized(const QString &path)
{
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

std::optional<QString> OwnedPaths::relativeOf(const QString &path) const
{
    const QString absolute = normalized(path);
    // The closing slash keeps siblings out: with the root "/home/u/Docs", "/home/u/Docs2/a" does
    // not match. An empty root would give the prefix "/" and match any absolute path, hence the
    // test for it below.
    const QString prefix = m_root.endsWith(QLatin1Char('/')) ? m_root : m_root + QLatin1Char('/');
    if (m_root.isEmpty() || !absolute.startsWith(prefix) || absolute.size() == prefix.size())
        return std::nullopt;
    return absolute.mid(prefix.size());
}

std::optional<QString> OwnedPaths::joined(const QString &relativePath) const
{
    if (relativePath.isEmpty() || QDir::isAbsolutePath(relativePath))
        return std::nullopt;
    // Cleaning folds ".." before the check, so "audio/../../x" lands outside the root and is
    // refused.
    const QString path = QDir::cleanPath(m_root + QLatin1Char('/') + relativePath);
    if (!relativeOf(path))
        return std::nullopt;
    return path;
}

bool OwnedPaths::isOwned(const QString &path) const
{
    const std::optional<QString> relative = relativeOf(path);
    if (!relative)
        return false;
    const QStringList segments = relative->split(QLatin1Char('/'));
    if (segments.size() < 2 || !ownedFolders().contains(segments.first()))
        return false;
    const std::optional<QString> rootReal = realPath(m_root);
    if (!rootReal)
        return false;
    // Every folder on the way must be a real folder: a link there would carry the path elsewhere.
    QString folder = m_root;
    // The last segment is left out: for "audio/a/b.m4a" the loop looks at "audio" and "audio/a".
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        folder += QLatin1Char('/') + segments[i];
        const Kind kind = kindOf(folder);
        // Below an absent folder nothing can exist, so the path is looked up once more; if it has
        // appeared meanwhile, it is refused.
        if (kind == Kind::absent)
            return kindOf(normalized(path)) == Kind::absent;
        if (kind != Kind::folder)
            return false;
    }
    const QString absolute = normalized(path);
    switch (kindOf(absolute)) {
    case Kind::absent:
        return true;
    case Kind::file:
        // A failed resolution gives none, which never equals the expected text, so it refuses too.
        return realPath(absolute) == *rootReal + QLatin1Char('/') + *relative;
    default:
        return false;
    }
}

paths::BelowOutcome OwnedPaths::stat(const QString &path, paths::FileStamp *stamp, QString *error) const
{
    if (!isOwned(path))
        return paths::BelowOutcome::refused;
    return paths::statFileBelow(m_root, *relativeOf(path), stamp, error);
}

paths::BelowOutcome OwnedPaths::deleteFile(const QString &path, const paths::FileStamp &expected, QString *error) const
{
    if (!isOwned(path))
        return paths::BelowOutcome::refused;
    return paths::removeFileBelow(m_root, *relativeOf(path), expected, error);
}

paths::BelowOutcome OwnedPaths::deleteFile(const QString &path, QString *error) const
{
    paths::FileStamp stamp;
    const paths::BelowOutcome looked = stat(path, &stamp, error);
    // The stamp just read becomes the expected one, so the removal is tied to the file seen here.
    if (looked != paths::BelowOutcome::done)
        return looked;
    return paths::removeFileBelow(m_root, *relativeOf(path), stamp, error);
}

paths::BelowOutcome OwnedPaths::removeEmptyFolder(const QString &path, QString *error) const
{
    const std::optional<QString> relative = relativeOf(path);
    if (!relative)
        return paths::BelowOutcome::refused;
    const QStringList segments = relative->split(QLatin1Char('/'));
    // isOwned cannot serve here, because it refuses an existing folder.
    if (segments.size() < 2 || !ownedFolders().contains(segments.first()))
        return paths::BelowOutcome::refused;
    // The walk below never follows a link, on the way or at the folder itself.
    return paths::removeEmptyFolderBelow(m_root, *relative, error);
}

} // namespace tavoni
