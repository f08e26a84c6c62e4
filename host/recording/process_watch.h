#pragma once

#include "host/recording/durable_file.h"

#include <cstdint>
#include <optional>

namespace tavoni {

/// A process the recorder records, watched for its end through a process file descriptor, so a process id reused
/// by a newer process is never mistaken for it.
class WatchedProcess
{
public:
    /// Opens the process; none when it does not exist or cannot be watched.
    static std::optional<WatchedProcess> open(std::int64_t processId);

    /// Whether the process has ended; never waits.
    bool hasExited() const;

private:
    explicit WatchedProcess(UniqueFd fd)
        : m_fd(std::move(fd))
    {
    }

    UniqueFd m_fd;
};

/// Whether `processId` is `root` or one of its descendants, by the parent links the kernel reports now.
bool isInProcessTree(std::int64_t processId, std::int64_t root);

} // namespace tavoni
