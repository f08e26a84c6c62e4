#include "platform/paths/app_paths.h"

#include "platform/paths/private_files.h"

#include <QDir>
#include <QStandardPaths>

namespace tavoni::paths {

QString dataRoot()
{
    const QString overridden = qEnvironmentVariable("TAVONI_DATA_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(QDir(overridden).absolutePath());
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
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
    return ensureDir(path, error) ? path : QString();
}

} // namespace tavoni::paths
