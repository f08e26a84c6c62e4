#pragma once

#include "app/navigation/auth_state_source.h"
#include "app/navigation/root_services.h"
#include "app/providers/auth_callback_links.h"
#include "app/providers/auth_notifier.h"
#include "app/providers/sign_in_startup.h"
#include "platform/auth/auth_client.h"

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
    /// `initializeClient` makes the authentication client and puts it into `client` (it may complete the services,
    /// such as the verifier probe); `client` and `links` must outlive this object.
    AuthStartup(std::function<QCoro::Task<void>()> initializeClient, const auth::AuthClientSlot &client,
        AppLinkSource &links, AuthServices services);

    QCoro::Task<void> initializeClient() override;
    void startLinkListener() override;
    void checkAuthenticatingWatchdogOnResume() override;
    void recheckConsentIfUnconfirmed() override;

    /// What the notifier will be built with; the container's `authServicesProvider` must answer these.
    AuthServices &services() { return m_services; }

    /// Builds the notifier of `container` with the services and the client, and makes `relay` follow its state.
    /// Null, and `relay` left alone, while there is no authentication client.
    AuthNotifier *bind(state::Container &container, AuthStateRelay &relay);

private:
    std::function<QCoro::Task<void>()> m_initializeClient;
    const auth::AuthClientSlot &m_client;
    AppLinkSource &m_links;
    AuthServices m_services;
    AuthCallbackLinks m_callbackLinks;
    QPointer<AuthNotifier> m_notifier;
};

} // namespace tavoni
