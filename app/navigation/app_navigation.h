#pragma once

#include "app/navigation/auth_state_source.h"
#include "platform/router/router.h"

#include <QObject>
#include <QPointer>

namespace tavoni {

class RootNavigator;

/// The app's router, made once by the start-up: the app's routes, redirects by the sign-in phase, a fresh
/// redirect on every phase change, and registration with the run's root navigator when one is given. Each screen
/// that comes on top is logged by its route name. `auth` must outlive it.
class AppNavigation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tavoni::router::Router *router READ router CONSTANT)
public:
    explicit AppNavigation(AuthStateSource &auth, RootNavigator *root = nullptr, QObject *parent = nullptr);
    ~AppNavigation() override;

    router::Router *router() const { return m_router; }

private:
    void logShownScreen();

    router::Router *m_router;
    QPointer<RootNavigator> m_root;
    QString m_shownScreen;
};

} // namespace tavoni
