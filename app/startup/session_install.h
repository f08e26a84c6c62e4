#pragma once

namespace tavoni {

class AppLifecycleSource;
class AppRuntime;
class AuthStateSource;
class SessionOwnerGuard;
struct AuthServices;
namespace auth {
class AuthClientSlot;
}
namespace state {
class Overrides;
}

/// What the session of one composition lends its run: all of it is made before the run's container and outlives it.
struct SessionParts
{
    /// The sign-in client the backend client authorises with once it exists.
    const auth::AuthClientSlot &authClient;
    const SessionOwnerGuard &ownerGuard;
    AppRuntime &runtime;
    AuthStateSource &auth;
    AppLifecycleSource &lifecycle;
    AuthServices &authServices;
};

/// Installs the run's backend client, which carries the sign-in client's tokens and the owner guard, and lends the
/// runtime, the sign-in state, the window's lifecycle and the sign-in notifier's services to the run.
void installSessionServices(state::Overrides &overrides, SessionParts parts);

} // namespace tavoni
