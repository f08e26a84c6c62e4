#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace tavoni {

/// An owned file descriptor, closed when it goes.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd &&other) noexcept
        : m_fd(other.release())
    {
    }
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release();
    void reset();
    /// Closes now and tells whether the close succeeded (errno holds why not).
    bool close();

private:
    int m_fd = -1;
};

// The recorder's files are written so that a crash or power cut at any moment leaves something usable: new files
// are created exclusively and never through a symbolic link, and their content is forced to the disk before any
// rename makes them visible under their final name.

/// Creates a new file 0600 for writing; fails (errno) when anything, also a dangling link, is at `path`.
UniqueFd createExclusiveFile(const std::filesystem::path &path);

/// Opens an existing regular file for reading without following a symbolic link at `path` itself. Anything else
/// there (a FIFO, a device, a folder) fails with errno EINVAL, at once: opening a FIFO would wait for a writer.
UniqueFd openForReading(const std::filesystem::path &path);

/// Writes all of `bytes`, retrying short writes and interruptions. False with errno on failure. `written`, when
/// given, receives how many bytes reached the file, also on failure, so a caller never writes them twice.
bool writeAll(int fd, const void *bytes, std::size_t size, std::size_t *written = nullptr);

/// Reads until `size` bytes or the end of the file. The count read, or -1 with errno on failure.
long long readFully(int fd, void *buffer, std::size_t size);

/// As readFully, from `offset` and without moving the file position.
long long readFullyAt(int fd, std::uint64_t offset, void *buffer, std::size_t size);

/// Forces the folder's entries (a new or renamed file) to the disk. False with errno on failure.
bool syncFolder(const std::filesystem::path &folder);

} // namespace tavoni
