#include "app/navigation/app_navigation.h"

#include "app/navigation/app_routes.h"
#include "app/navigation/phase_refresh.h"
#include "app/navigation/root_navigator.h"
#include "app/navigation/route_redirect.h"

namespace tavoni {

AppNavigation::AppNavigation(AuthStateSource &auth, QObject *parent)
    : QObject(parent)
{
    auto redirect = [source = &auth](const router::Location &location) {
        return decideRouteRedirect(location.path(), source->current().phase, location);
    };
    m_router = new router::Router(appRouterConfig(std::move(redirect)), this);
    new PhaseChangeRefresh(
        auth, [router = m_router] { router->refresh(); }, this);
    RootNavigator::set(m_router);
}

AppNavigation::~AppNavigation()
{
    if (RootNavigator::router() == m_router)
        RootNavigator::set(nullptr);
}

} // namespace tavoni
