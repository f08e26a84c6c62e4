/*
 * Defines the provider through which the app reaches its consent service, which the composition
 * root must install before the first read.
 */
#include "app/services/consent/consent_service.h"
#include "app/services/installed_service.h"

namespace tavoni {

const state::ServiceProvider<ConsentService> consentServiceProvider { QStringLiteral("consentService"),
    state::Lifetime::KeepAlive, requireInstalled<ConsentService>("the consent service") };

} // namespace tavoni
