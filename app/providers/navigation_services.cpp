#include "app/providers/navigation_services.h"
#include "app/services/installed_service.h"

namespace tavoni {

const state::ServiceProvider<NavigationServices> navigationServicesProvider { QStringLiteral("navigationServices"),
    state::Lifetime::KeepAlive, requireInstalled<NavigationServices>("the navigation services") };

} // namespace tavoni
