#include "platform/paths/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tavoni::paths {

namespace {

constexpr QFile::Permissions ownerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions ownerFile = QFile::ReadOwner | QFile::WriteOwner;

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

/// A rename is durable only once the folder entry itself reaches the disk.
void syncFolder([[maybe_unused]] const QString &folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

} // namespace

bool ensureDir(const QString &path, QString *error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no folder path given"));

    // Walk up to the first thing that exists; everything below it is ours to create.
    QStringList missing;
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        const QFileInfo info(current);
        if (info.exists() || info.isSymLink()) {
            if (!info.isDir())
                return fail(error, QStringLiteral("%1 is not a folder").arg(current));
            break;
        }
        missing.prepend(current);
        const QString parent = info.path();
        if (parent == current)
            break;
        current = parent;
    }

    for (const QString &folder : std::as_const(missing)) {
        if (!QDir().mkdir(folder, ownerFolder)) {
            // Someone else made it in the meantime: theirs, so its permissions stay as they are.
            if (QFileInfo(folder).isDir())
                continue;
            return fail(error, QStringLiteral("cannot create folder %1").arg(folder));
        }
        // The umask may have taken bits away at creation; a folder we made gets exactly 0700.
        QFile::setPermissions(folder, ownerFolder);
    }
    return true;
}

std::unique_ptr<QFile> createPrivateFile(const QString &path, QString *error)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerFile)) {
        fail(error, QStringLiteral("cannot create file %1: %2").arg(path, file->errorString()));
        return nullptr;
    }
    file->setPermissions(ownerFile);
    return file;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    // Set on the temporary file, so the content is never visible to others even for a moment.
    file.setPermissions(ownerFile);
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return fail(error, QStringLiteral("cannot flush %1 to disk").arg(path));
    }
#endif
    if (!file.commit())
        return fail(error, QStringLiteral("cannot replace %1: %2").arg(path, file.errorString()));
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

} // namespace tavoni::paths
