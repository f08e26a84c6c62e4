/*
 * Wraps POSIX descriptor calls so that a file can be created or opened without following a link at
 * the end of its path, read or written in full despite short transfers, and its folder flushed.
 * Opening gives a UniqueFd that tests false on failure; the read and write loops borrow the bare
 * descriptor and leave closing it to the owner. Failure reasons travel through errno, so a caller
 * must read it before a later call overwrites it.
 */
#include "host/recording/durable_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavoni {

UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept
{
    // Self-assignment would otherwise close the descriptor in reset() and then get -1 back from
    // release().
    if (this != &other) {
        reset();
        m_fd = other.release();
    }
    return *this;
}

int UniqueFd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset()
{
    if (m_fd >= 0) {
        // openForReading returns an empty handle while its local one still holds a descriptor, so
        // this runs on the way out; restoring errno keeps the earlier reason for the caller.
        const int saved = errno;
        ::close(m_fd);
        errno = saved;
        m_fd = -1;
    }
}

bool UniqueFd::close()
{
    if (m_fd < 0)
        return true;
    // The descriptor is gone after close() whatever it returns; retrying could close someone else's.
    const int result = ::close(m_fd);
    m_fd = -1;
    return result == 0;
}

UniqueFd createExclusiveFile(const std::filesystem::path &path)
{
    return UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
}

UniqueFd openForReading(const std::filesystem::path &path)
{
    // Without blocking until the type is known; a regular file then reads as usual.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd)
        return fd;
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0)
        return {};
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return {};
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return {};
    return fd;
}

bool writeAll(int fd, const void *bytes, std::size_t size, std::size_t *written)
{
    const auto *at = static_cast<const char *>(bytes);
    if (written)
        *written = 0;
    while (size > 0) {
        const ssize_t count = ::write(fd, at, size);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0) {
            // A zero return sets no errno, so one is supplied here, and stopping avoids a loop
            // that makes no progress.
            errno = EIO;
            return false;
        }
        at += count;
        size -= std::size_t(count);
        if (written)
            *written += std::size_t(count);
    }
    return true;
}

long long readFully(int fd, void *buffer, std::size_t size)
{
    auto *at = static_cast<char *>(buffer);
    std::size_t total = 0;
    while (total < size) {
        const ssize_t got = ::read(fd, at + total, size - total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        total += std::size_t(got);
    }
    return static_cast<long long>(total);
}

long long readFullyAt(int fd, std::uint64_t offset, void *buffer, std::size_t size)
{
    auto *at = static_cast<char *>(buffer);
    std::size_t total = 0;
    while (total < size) {
        // A short read resumes where it ended: for offset 100 and size 50, a first read of 20
        // bytes makes the next one ask for 30 at 120.
        const ssize_t got = ::pread(fd, at + total, size - total, off_t(offset + total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        total += std::size_t(got);
    }
    return static_cast<long long>(total);
}

bool syncFolder(const std::filesystem::path &folder)
{
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return false;
    return ::fsync(fd.get()) == 0;
}

} // namespace tavoni
