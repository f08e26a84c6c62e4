/*
 * Defines the provider of the consent answers, kept alive and dependent on an installed service.
 */
#include "app/services/consent/ai_consent_choice.h"
#include "app/services/installed_service.h"

namespace tavoni {

const state::ServiceProvider<AiConsentChoice> aiConsentChoiceProvider { QStringLiteral("aiConsentChoice"),
    state::Lifetime::KeepAlive, requireInstalled<AiConsentChoice>("the AI consent answers") };

} // namespace tavoni
