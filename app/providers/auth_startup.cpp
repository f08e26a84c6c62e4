/*
 * Start-up runs in steps: the client is made, the link listener starts, and `bind` joins both to
 * the notifier it reads from the container. Until `bind` has found a client, the resume checks
 * have no notifier to call and do nothing.
 */
#include "app/providers/auth_startup.h"

#include "platform/async/guard.h"
#include "platform/state/container.h"

namespace tavoni {

AuthStartup::AuthStartup(std::function<QCoro::Task<void>()> initializeClient, const auth::AuthClientSlot &client,
    AppLinkSource &links, AuthServices services)
    : m_initializeClient(std::move(initializeClient))
    , m_client(client)
    , m_links(links)
    , m_services(services)
    , m_callbackLinks(client)
{
}

QCoro::Task<void> AuthStartup::initializeClient()
{
    if (m_initializeClient)
        co_await m_initializeClient();
}

void AuthStartup::startLinkListener()
{
    m_callbackLinks.start(m_links);
}

void AuthStartup::checkAuthenticatingWatchdogOnResume()
{
    if (m_notifier)
        m_notifier->checkAuthenticatingWatchdogOnResume();
}

void AuthStartup::recheckConsentIfUnconfirmed()
{
    if (m_notifier)
        m_notifier->recheckConsentIfUnconfirmed();
}

AuthNotifier *AuthStartup::bind(state::Container &container, AuthStateRelay &relay)
{
    if (!m_client.get())
        return nullptr;
    // Must come before the read below, which builds the notifier from these services.
    m_services.client = m_client.get();
    AuthNotifier *notifier = container.read(authProvider);
    m_notifier = notifier;
    QObject::connect(notifier, &AuthStateSource::changed, &relay,
        async::guarded(QStringLiteral("[auth] "), [&relay](const AuthState &state) { relay.set(state); }));
    // The signal carries only later changes, so the state the notifier already holds is handed
    // over here once.
    relay.set(notifier->current());
    m_callbackLinks.setNotifier(notifier);
    return notifier;
}

} // namespace tavoni
