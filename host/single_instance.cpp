#include "host/single_instance.h"

#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace tavoni::host {

bool ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat info
    {
    };
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

std::optional<QString> instanceFolder()
{
    // The runtime folder is per user and per login; Qt checks its owner and permissions itself.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return std::nullopt;
    const QString folder = QDir(runtime).filePath(QStringLiteral("tavoni"));
    if (!ensurePrivateFolder(folder))
        return std::nullopt;
    return folder;
}

InstanceLock::InstanceLock(const QString &folder)
    : m_lock(QDir(folder).filePath(QStringLiteral("instance.lock")))
    , m_socketPath(QDir(folder).filePath(QStringLiteral("instance.sock")))
{
    // The running instance holds the lock for its whole life: only a dead owner makes it stale, never its age.
    m_lock.setStaleLockTime(0);
}

InstanceLock::Outcome InstanceLock::acquire()
{
    if (m_lock.tryLock(0))
        return Outcome::Primary;
    return m_lock.error() == QLockFile::LockFailedError ? Outcome::Secondary : Outcome::Failed;
}

void InstanceLock::release()
{
    m_lock.unlock();
}

} // namespace tavoni::host
