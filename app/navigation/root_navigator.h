#pragma once

#include "platform/router/router.h"

namespace tavoni {

/// The app's one router, for code that lives outside every view (start-up hooks, desktop notifications,
/// services). Such code navigates only while the router is mounted, that is while the root view shows it.
class RootNavigator
{
public:
    /// The router, or null before the navigation was made (or after it went).
    static router::Router *router();
    /// True while the root view shows the router.
    static bool isMounted();
    /// The router while it is mounted, else null.
    static router::Router *mountedRouter() { return isMounted() ? router() : nullptr; }

private:
    friend class AppNavigation;
    static void set(router::Router *router);
};

} // namespace tavoni
