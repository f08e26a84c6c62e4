#pragma once

#include <qcoro/qcorotask.h>

namespace tavoni {

/// The hosted authentication client and the listener of sign-in links.
class SignInStartup
{
public:
    virtual ~SignInStartup() = default;
    /// Makes the client with its secure session and verifier storage; fails when it cannot start.
    virtual QCoro::Task<void> initializeClient() = 0;
    /// Subscribes once to incoming app links, so sign-in callbacks are exchanged; fails when it cannot.
    virtual void startLinkListener() = 0;
};

} // namespace tavoni
