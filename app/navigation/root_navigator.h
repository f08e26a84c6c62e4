#pragma once

#include "platform/router/router.h"
#include "platform/state/provider.h"

#include <QObject>
#include <QPointer>

namespace tavoni {

/// The run's router, for code that lives outside every view (start-up hooks, desktop notifications, services),
/// reached through the run's provider container. Such code navigates only while the router is mounted, that is
/// while the root view shows it. The run's navigation registers its router here.
class RootNavigator : public QObject
{
    Q_OBJECT

public:
    explicit RootNavigator(QObject *parent = nullptr);

    /// The router, or null before the navigation was made (or after it went).
    router::Router *router() const { return m_router; }
    /// True while the root view shows the router.
    bool isMounted() const { return m_router && m_router->viewAttached(); }
    /// The router while it is mounted, else null.
    router::Router *mountedRouter() const { return isMounted() ? router() : nullptr; }

    /// Makes `router` the run's router (not owned; forgotten when it goes); null clears it.
    void set(router::Router *router) { m_router = router; }

private:
    QPointer<router::Router> m_router;
};

/// The root navigator of one run.
extern const state::Provider<RootNavigator> rootNavigatorProvider;

} // namespace tavoni
