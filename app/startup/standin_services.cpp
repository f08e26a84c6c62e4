#include "app/startup/standin_services.h"

#include "platform/state/overrides.h"

namespace tavoni {

namespace {

template<class T> void lend(state::Overrides &overrides, const state::ServiceProvider<T> &provider, T *service)
{
    overrides.install(provider, [service](state::Ref &) { return state::Service<T>::borrowing(service); });
}

} // namespace

void StandInServices::install(state::Overrides &overrides)
{
    lend<ConsentService>(overrides, consentServiceProvider, &consent);
    lend<AiConsentChoice>(overrides, aiConsentChoiceProvider, &aiConsent);
}

} // namespace tavoni
