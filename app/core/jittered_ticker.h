#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tavoni {

/// Calls back periodically, each period stretched by a fresh jitter of 0 to 50 % and measured from the end of the
/// previous call, so that many clients never fall into step. Runs from construction until `cancel` (or its
/// destruction); a cancelled ticker never starts again: its owner makes a new one.
class JitteredTicker
{
public:
    /// Starts at once; the first call comes after one jittered period, never immediately. The callback should not
    /// throw; a failure it lets out goes to the error sink and the ticker goes on.
    JitteredTicker(std::chrono::microseconds period, std::function<void()> callback);
    ~JitteredTicker();
    JitteredTicker(const JitteredTicker &) = delete;
    JitteredTicker &operator=(const JitteredTicker &) = delete;

    /// Stops for good, also from inside the callback.
    void cancel();

private:
    struct State;
    static void arm(const std::shared_ptr<State> &state);
    static void fire(const std::weak_ptr<State> &weak);
    std::shared_ptr<State> m_state;
};

} // namespace tavoni
