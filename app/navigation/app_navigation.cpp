/*
 * Builds the app's router and ties it to the sign-in state. The redirect decides by the phase of
 * the moment, and a phase change makes the router refresh so that the decision is taken again.
 * Each location change then leads to logShownScreen, which logs only a change of route name.
 */
#include "app/navigation/app_navigation.h"

#include "app/navigation/app_routes.h"
#include "app/navigation/phase_refresh.h"
#include "app/navigation/root_navigator.h"
#include "app/navigation/route_redirect.h"
#include "platform/async/guard.h"
#include "platform/log/log.h"
#include "platform/log/timing_mark.h"

namespace tavoni {

AppNavigation::AppNavigation(AuthStateSource &auth, RootNavigator *root, QObject *parent)
    : QObject(parent)
    , m_root(root)
{
    // The phase is read at every call, not captured once, so the redirect follows the current
    // sign-in state.
    auto redirect = [source = &auth](const router::Location &location) {
        return decideRouteRedirect(location.path(), source->current().phase, location);
    };
    m_router = new router::Router(appRouterConfig(std::move(redirect)), this);
    new PhaseChangeRefresh(
        auth, [router = m_router] { router->refresh(); }, this);
    if (m_root)
        m_root->set(m_router);
    connect(m_router, &router::Router::locationChanged, this,
        async::guarded(QStringLiteral("[nav] "), this, &AppNavigation::logShownScreen));
    // Location changes made before the connection above were not heard, so the first screen is
    // logged directly.
    logShownScreen();
}

AppNavigation::~AppNavigation()
{
    // The root navigator may hold another router by now, and only this one's registration may be
    // cleared.
    if (m_root && m_root->router() == m_router)
        m_root->set(nullptr);
}

void AppNavigation::logShownScreen()
{
    // The route's name only: a location may carry a sign-in code or an id in its query.
    const router::RoutePage *top = m_router->top();
    const QString name = top ? top->name() : QString();
    // Moving from one lecture to another keeps the name "detail" and logs nothing.
    if (name == m_shownScreen)
        return;
    m_shownScreen = name;
    log::write(QStringLiteral("[nav] 보이는 화면: ") + name);
    log::mark(QStringLiteral("screen shown: ") + name);
}

} // namespace tavoni
