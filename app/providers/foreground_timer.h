#pragma once

#include "platform/async/timers.h"

#include <functional>

namespace tavoni {

class AuthFlowHost;

/// One pending timer of a sign-in flow whose action runs only when it fires while the app is in the foreground (or
/// its lifecycle is unknown), where the user sees what it decides. A firing in the background is forgotten; the
/// flow starts the timer again on the next return. Nothing runs once the host is gone, and the timer ends with its
/// owner. UI thread only.
class ForegroundTimer
{
public:
    explicit ForegroundTimer(const AuthFlowHost &host)
        : m_host(host)
    {
    }
    ~ForegroundTimer() { cancel(); }
    ForegroundTimer(const ForegroundTimer &) = delete;
    ForegroundTimer &operator=(const ForegroundTimer &) = delete;

    /// Runs `act` after `wait`, replacing a timer that is still pending.
    void start(time::Micros wait, std::function<void()> act);
    void cancel();
    bool pending() const { return m_id != 0; }

private:
    const AuthFlowHost &m_host;
    async::Timers::Id m_id = 0;
};

} // namespace tavoni
