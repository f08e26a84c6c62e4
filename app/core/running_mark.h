#pragma once

namespace tavoni {

/// Holds a flow's running flag for as long as its coroutine body lives, so a throw clears it too: a second start
/// while the flow runs sees the flag and does nothing.
class RunningMark
{
public:
    explicit RunningMark(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~RunningMark() { m_flag = false; }
    RunningMark(const RunningMark &) = delete;
    RunningMark &operator=(const RunningMark &) = delete;

private:
    bool &m_flag;
};

} // namespace tavoni
