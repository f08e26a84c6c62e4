#pragma once

#include <condition_variable>
#include <mutex>

namespace tavoni::test {

/// Holds the answers of a fake server route until released, so a test can act while a request is under way. The
/// route's handler runs on the server's thread and calls pass(); the test holds and releases on its own.
class ReplyLatch
{
public:
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

    /// Returns at once while open; otherwise waits for release().
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = true;
};

} // namespace tavoni::test
