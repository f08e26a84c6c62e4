#include "host/recording/durable_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavoni {

UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept
{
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
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
}

bool writeAll(int fd, const void *bytes, std::size_t size)
{
    const auto *at = static_cast<const char *>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, at, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        at += written;
        size -= std::size_t(written);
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

bool syncFolder(const std::filesystem::path &folder)
{
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return false;
    return ::fsync(fd.get()) == 0;
}

} // namespace tavoni
