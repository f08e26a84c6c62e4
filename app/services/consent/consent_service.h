#pragma once

#include "app/core/account_boundary.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

namespace tavoni {

/// The AI-processing consent kept on the device, as the sign-in state, the dashboard's sync and the consent
/// recovery use it. Tests hand recording fakes.
class ConsentService
{
public:
    virtual ~ConsentService() = default;

    /// Forgets the local consent flags and their owner, and makes answers still on their way stale. A refusal is
    /// kept. A failed write reaches the caller.
    virtual void clearLocal() = 0;
    /// Restores or judges the current account's local consent flags from the server's records; failures stay
    /// inside.
    virtual QCoro::Task<void> syncFromServer() = 0;
    /// Records the consent on the server as the account of `stamp`, then on the device while that account is still
    /// the signed-in one. True when both happened; false when the account changed on the way. A failure of the
    /// server or of a local write reaches the caller.
    virtual QCoro::Task<bool> confirmAiConsent(AccountStamp stamp) = 0;
};

/// The run's consent service; the composition root installs it (reading it from a container without one throws).
extern const state::ServiceProvider<ConsentService> consentServiceProvider;

} // namespace tavoni
