#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

namespace tavoni {

/// The signed-in user's answer to AI processing, as every flow that hands work to the AI asks it first.
class AiConsentChoice
{
public:
    virtual ~AiConsentChoice() = default;

    /// True only when the current user consented to the current policy version and did not decline it since.
    virtual QCoro::Task<bool> hasAiConsent() = 0;
    /// Keeps the current user's consent to the current policy version. A failed local write reaches the caller.
    virtual QCoro::Task<void> setAiConsent() = 0;
    /// Keeps a decline of the current policy version and forgets the consent. A failed write reaches the caller.
    virtual QCoro::Task<void> declineAiConsent() = 0;
};

/// The run's consent answers; the composition root installs them (reading them from a container without them
/// throws).
extern const state::ServiceProvider<AiConsentChoice> aiConsentChoiceProvider;

} // namespace tavoni
