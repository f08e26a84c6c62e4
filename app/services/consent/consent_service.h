#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

namespace tavoni {

/// The AI-processing consent kept on the device, as the sign-in state uses it. Until the consent subsystem lands,
/// the stand-ins of the composition root answer as one that holds no consent; tests hand recording fakes.
class ConsentService
{
public:
    virtual ~ConsentService() = default;

    /// Forgets the local consent flags and their owner, and makes answers still on their way stale.
    virtual void clearLocal() = 0;
    /// Restores or judges the current account's local consent flags from the server's records; failures stay
    /// inside.
    virtual QCoro::Task<void> syncFromServer() = 0;
};

/// The run's consent service; the composition root installs it (reading it from a container without one throws).
extern const state::ServiceProvider<ConsentService> consentServiceProvider;

} // namespace tavoni
