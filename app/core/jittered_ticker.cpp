/*
 * Calls a function over and over by chaining timers: arm starts one, fire runs the callback and
 * then arms the next. The state is shared, but a timer holds it only weakly, so a pending shot
 * does not keep the state of a destroyed ticker alive.
 */
#include "app/core/jittered_ticker.h"

#include "app/core/retry_jitter.h"
#include "platform/async/spawn.h"
#include "platform/async/timers.h"

#include <optional>

namespace tavoni {

struct JitteredTicker::State
{
    std::chrono::microseconds period;
    std::function<void()> callback;
    std::optional<async::Timers::Id> pending;
    bool cancelled = false;
};

JitteredTicker::JitteredTicker(std::chrono::microseconds period, std::function<void()> callback)
    : m_state(std::make_shared<State>())
{
    m_state->period = period;
    m_state->callback = std::move(callback);
    arm(m_state);
}

JitteredTicker::~JitteredTicker()
{
    cancel();
}

void JitteredTicker::cancel()
{
    m_state->cancelled = true;
    if (m_state->pending)
        async::timers().cancel(*m_state->pending);
    m_state->pending.reset();
}

void JitteredTicker::arm(const std::shared_ptr<State> &state)
{
    std::weak_ptr<State> weak = state;
    state->pending = async::timers().start(withRetryJitter(state->period), [weak] { fire(weak); });
}

void JitteredTicker::fire(const std::weak_ptr<State> &weak)
{
    // Held for the whole call: the owner may destroy the ticker from inside its own callback.
    const std::shared_ptr<State> state = weak.lock();
    if (!state || state->cancelled)
        return;
    // This shot is spent, so a cancel from inside the callback finds no timer to stop and just
    // sets the flag.
    state->pending.reset();
    try {
        state->callback();
    } catch (...) {
        async::reportError(QStringLiteral("[JitteredTicker] "), async::describeFailure(std::current_exception()));
    }
    // Read again after the callback, which may have cancelled or destroyed the ticker.
    if (!state->cancelled)
        arm(state);
}

} // namespace tavoni
