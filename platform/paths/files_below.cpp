/*
 * Looks at and deletes files and empty folders below a root without following links there. Each
 * public function first has openParent walk to the folder holding the last segment, then works on
 * that name relative to the open handle, so renaming a folder on the way cannot redirect it.
 * System errors pass through fromErrno, which turns them into outcomes.
 */
#include "platform/paths/files_below.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavoni::paths {

namespace {

/// An open directory handle, closed when it goes.
class DirHandle
{
public:
    explicit DirHandle(int fd = -1)
        : m_fd(fd)
    {
    }
    DirHandle(DirHandle &&other) noexcept
        : m_fd(other.m_fd)
    {
        // Ownership moves: with the number left in both, the descriptor would be closed twice.
        other.m_fd = -1;
    }
    DirHandle &operator=(DirHandle &&other) noexcept
    {
        // The swap leaves the old descriptor with `other`, whose destructor closes it.
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~DirHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

QString describe(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

BelowOutcome fromErrno(int code, QString *error)
{
    if (code == ENOENT)
        return BelowOutcome::missing;
    // ELOOP: a link where a folder was expected; ENOTDIR: a file there.
    if (code == ELOOP || code == ENOTDIR)
        return BelowOutcome::refused;
    // The reason is written for this outcome alone; missing and refused leave `error` as it was.
    if (error)
        *error = describe(code);
    return BelowOutcome::failed;
}

std::int64_t micros(const timespec &t)
{
    // Nanoseconds are cut, not rounded: 2 s and 1999 ns give 2000001.
    return std::int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

/// The parent folder of the last segment, opened segment by segment without following a link, and that segment.
struct Parent
{
    BelowOutcome outcome = BelowOutcome::done;
    DirHandle dir;
    QByteArray name;
};

Parent openParent(const QString &root, const QString &relativePath, QString *error)
{
    Parent parent;
    const QStringList segments = relativePath.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        // An empty path, a leading "/" and a doubled "/" all give an empty segment, so they are
        // refused here before anything is opened.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) {
            parent.outcome = BelowOutcome::refused;
            return parent;
        }
    }
    // The root itself may be reached through links (a Documents folder moved elsewhere); nothing below it may.
    parent.dir = DirHandle(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.dir.fd() < 0) {
        parent.outcome = fromErrno(errno, error);
        return parent;
    }
    // Stops before the last segment: for "a/b/c" it opens "a", then "b" inside it, and leaves "c"
    // as the name.
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        DirHandle next(::openat(parent.dir.fd(), QFile::encodeName(segments[i]).constData(),
            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd() < 0) {
            parent.outcome = fromErrno(errno, error);
            return parent;
        }
        // `next` now holds the folder above and closes it at the end of this turn, so a deep path
        // does not pile up descriptors.
        parent.dir = std::move(next);
    }
    parent.name = QFile::encodeName(segments.last());
    return parent;
}

BelowOutcome statOpen(const Parent &parent, FileStamp *stamp, QString *error)
{
    struct stat status;
    if (::fstatat(parent.dir.fd(), parent.name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return fromErrno(errno, error);
    // A link is looked at itself, not its target, so even a link to a regular file is refused.
    if (!S_ISREG(status.st_mode))
        return BelowOutcome::refused;
    if (stamp)
        *stamp = { std::int64_t(status.st_size), micros(status.st_mtim), micros(status.st_ctim) };
    return BelowOutcome::done;
}

} // namespace

BelowOutcome statFileBelow(const QString &root, const QString &relativePath, FileStamp *stamp, QString *error)
{
    const Parent parent = openParent(root, relativePath, error);
    if (parent.outcome != BelowOutcome::done)
        return parent.outcome;
    return statOpen(parent, stamp, error);
}

BelowOutcome removeFileBelow(
    const QString &root, const QString &relativePath, const FileStamp &expected, QString *error)
{
    const Parent parent = openParent(root, relativePath, error);
    if (parent.outcome != BelowOutcome::done)
        return parent.outcome;
    FileStamp found;
    const BelowOutcome looked = statOpen(parent, &found, error);
    if (looked != BelowOutcome::done)
        return looked;
    // The status-change time counts too: a program can set a file's modification time back after
    // writing, but doing so updates the status-change time.
    if (found != expected)
        return BelowOutcome::refused;
    // The folder handle pins the folder that was checked, so the name is removed from that folder and no other.
    if (::unlinkat(parent.dir.fd(), parent.name.constData(), 0) != 0)
        return fromErrno(errno, error);
    return BelowOutcome::done;
}

BelowOutcome removeEmptyFolderBelow(const QString &root, const QString &relativePath, QString *error)
{
    const Parent parent = openParent(root, relativePath, error);
    if (parent.outcome != BelowOutcome::done)
        return parent.outcome;
    struct stat status;
    if (::fstatat(parent.dir.fd(), parent.name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return fromErrno(errno, error);
    if (!S_ISDIR(status.st_mode))
        return BelowOutcome::refused;
    // With AT_REMOVEDIR this acts as rmdir: the system itself declines a folder that holds
    // something, so no listing is needed first.
    if (::unlinkat(parent.dir.fd(), parent.name.constData(), AT_REMOVEDIR) != 0)
        return fromErrno(errno, error);
    return BelowOutcome::done;
}

} // namespace tavoni::paths
