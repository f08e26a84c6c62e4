#include "host/recording/process_watch.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavoni {

namespace {

/// The parent of `processId`, or 0 when it cannot be read (gone, or not visible).
std::int64_t parentOf(std::int64_t processId)
{
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return 0;
    // The command name in parentheses may hold spaces and parentheses itself: the fields after it follow the last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 4 > text.size())
        return 0;
    long long parent = 0;
    char state = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %lld", &state, &parent) != 2)
        return 0;
    return parent;
}

} // namespace

std::optional<WatchedProcess> WatchedProcess::open(std::int64_t processId)
{
    if (processId <= 0 || processId > 0x7fffffff)
        return std::nullopt;
    const long fd = ::syscall(SYS_pidfd_open, pid_t(processId), 0);
    if (fd < 0)
        return std::nullopt;
    return WatchedProcess(UniqueFd(int(fd)));
}

bool WatchedProcess::hasExited() const
{
    pollfd watch { m_fd.get(), POLLIN, 0 };
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool isInProcessTree(std::int64_t processId, std::int64_t root)
{
    // A chain longer than any real one means the links changed under the walk.
    for (int step = 0; step < 4096 && processId > 1; ++step) {
        if (processId == root)
            return true;
        processId = parentOf(processId);
    }
    return processId == root && root > 0;
}

} // namespace tavoni
