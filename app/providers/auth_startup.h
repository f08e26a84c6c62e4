#pragma once

#include "app/navigation/auth_state_source.h"
#include "app/navigation/root_services.h"
#include "app/providers/auth_callback_links.h"
#include "app/providers/auth_notifier.h"
#include "app/startup/startup_services.h"

#include <QPointer>

#include <functional>

namespace tavoni {

class AppLinkSource;

namespace state {
class Container;
}

/// The sign-in part of the start-up and of the root's resume handling. The start-up makes the authentication
/// client, then starts the sign-in link listener; once the provider container of the run exists, `bind` builds the
/// sign-in notifier and makes the router's state source, the links and the resume checks follow it.
class AuthStartup final : public SignInStartup, public ResumeSignInChecks
{
public:
    /// `initializeClient` makes and installs the authentication client (it may complete the services, such as the
    /// verifier probe); `links` must outlive this object.
    AuthStartup(std::function<QCoro::Task<void>()> initializeClient, AppLinkSource &links, AuthServices services);

    QCoro::Task<void> initializeClient() override;
    void startLinkListener() override;
    void checkAuthenticatingWatchdogOnResume() override;
    void recheckConsentIfUnconfirmed() override;

    /// What the notifier will be built with; installed by `bind`.
    AuthServices &services() { return m_services; }

    /// Builds the notifier of `container` with the services and makes `relay` follow its state. Null, and `relay`
    /// left alone, while no authentication client is installed.
    AuthNotifier *bind(state::Container &container, ManualAuthStateSource &relay);

private:
    std::function<QCoro::Task<void>()> m_initializeClient;
    AppLinkSource &m_links;
    AuthServices m_services;
    AuthCallbackLinks m_callbackLinks;
    QPointer<AuthNotifier> m_notifier;
};

} // namespace tavoni
