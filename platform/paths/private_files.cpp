#include "platform/paths/private_files.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#else
#include <QSaveFile>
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
    // Created with these permissions (the umask can only take more away), never widened for a moment.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerFile)) {
        fail(error, QStringLiteral("cannot create file %1: %2").arg(path, file->errorString()));
        return nullptr;
    }
    return file;
}

#ifdef Q_OS_UNIX
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto failed = [&](const char *step, int code) {
        return fail(error, QStringLiteral("cannot %1 %2: %3").arg(QLatin1String(step), path, qt_error_string(code)));
    };
    // mkostemp creates the temporary file 0600 itself: the content is never readable by others, not even before a
    // chmod (a save file made by Qt starts with the umask's permissions).
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failed("write", errno);
    const auto discard = [&](const char *step) {
        const int code = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        return failed(step, code);
    };
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return discard("write");
        written += n;
    }
    if (::fsync(fd) != 0)
        return discard("flush to disk");
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return failed("write", code);
    }
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return failed("replace", code);
    }
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}
#else
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return true;
}
#endif

} // namespace tavoni::paths
