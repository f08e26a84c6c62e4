/*
 * Gives the container a navigation service that it owns, built around the very container the
 * provider is being read in.
 */
#include "app/startup/navigation_install.h"

#include "app/providers/navigation_services.h"
#include "platform/state/container.h"

namespace tavoni {

void installNavigationServices(state::Overrides &overrides)
{
    overrides.install(navigationServicesProvider, [](state::Ref &ref) {
        return new state::Service<NavigationServices>(std::make_unique<ContainerNavigationServices>(ref.container()));
    });
}

} // namespace tavoni
