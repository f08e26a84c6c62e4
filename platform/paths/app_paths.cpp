#include "platform/paths/app_paths.h"

#include "platform/paths/private_files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavoni::paths {

QString dataRoot()
{
    const QString overridden = qEnvironmentVariable("TAVONI_DATA_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(QDir(overridden).absolutePath());
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString cacheRoot()
{
    const QString overridden = qEnvironmentVariable("TAVONI_DATA_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(QDir(overridden).absoluteFilePath(QStringLiteral("cache")));
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString tempRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

QString tempSubfolder(const QString &name, QString *error)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\')) {
        if (error)
            *error = QStringLiteral("not a single folder name: \"%1\"").arg(name);
        return {};
    }
    const QString path = QDir(tempRoot()).filePath(name);
    if (!ensureDir(path, error))
        return {};
#ifdef Q_OS_UNIX
    // The temporary folder is shared: a folder of this name made by someone else, or a link put there, would let
    // them read or swap what the app leaves in it. Checked after creating, so a folder made in between is caught too.
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != ::geteuid() || (status.st_mode & 0777) != 0700) {
        if (error)
            *error = QStringLiteral("%1 is not a private folder of this user").arg(path);
        return {};
    }
#endif
    return path;
}

} // namespace tavoni::paths
