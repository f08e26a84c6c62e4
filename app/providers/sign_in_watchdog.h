#pragma once

#include "app/providers/foreground_timer.h"

namespace tavoni {

class AuthFlowHost;

/// Returns a browser sign-in that never came back to the login screen. It is judged only after the app returned to
/// the foreground, where the user sees the answer; e-mail sign-ins are never judged. Owned by the sign-in notifier,
/// whose every transition cancels it.
class SignInWatchdog
{
public:
    explicit SignInWatchdog(AuthFlowHost &host);

    /// On every return to the foreground: a pending browser sign-in is judged 30 s after it began, but never sooner
    /// than 10 s after this call. A judgement already armed is replaced.
    void checkOnResume();
    void cancel();

private:
    bool isTarget() const;
    void arm(time::Micros at);
    void judge();

    AuthFlowHost &m_host;
    ForegroundTimer m_timer;
};

} // namespace tavoni
