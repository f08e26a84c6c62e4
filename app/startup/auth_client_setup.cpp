/*
 * Builds the authentication client over a time-limited credential store, starts it and publishes
 * it in the shared slot. Save-failure messages pass through a shared Notices object, which holds
 * them until a presenter is set.
 */
#include "app/startup/auth_client_setup.h"

#include "app/providers/sign_in_verifier_probe.h"
#include "app/services/auth/secure_local_storage.h"
#include "app/services/auth/secure_pkce_storage.h"
#include "platform/auth/hosted_auth_client.h"
#include "platform/securestore/keychain_secret_store.h"
#include "platform/securestore/time_limited_secret_store.h"

#include <utility>

namespace tavoni {

// Member order matters: `limited` may refer to `keychain`, so that must be built first, and the
// client is destroyed before the stores beneath it.
struct AuthClientSetup::Parts
{
    explicit Parts(securestore::SecretStore *store)
        : limited(store ? *store : keychain)
    {
    }

    securestore::KeychainSecretStore keychain;
    securestore::TimeLimitedSecretStore limited;
    std::shared_ptr<SecurePkceStorage> verifiers;
    std::unique_ptr<StoredVerifierProbe> verifierProbe;
    std::unique_ptr<auth::HostedAuthClient> client;
};

AuthClientSetup::AuthClientSetup(prefs::Preferences &preferences, auth::AuthClientSlot &slot, Options options)
    : m_preferences(preferences)
    , m_slot(slot)
    , m_options(std::move(options))
    , m_parts(std::make_unique<Parts>(m_options.store))
{
}

// Empties the slot only if it still holds this object's client, so a client put there by someone
// else stays.
AuthClientSetup::~AuthClientSetup()
{
    if (m_slot.get() == m_parts->client.get())
        m_slot.set(nullptr);
}

QCoro::Task<void> AuthClientSetup::initialize()
{
    std::shared_ptr<SecureLocalStorage> sessions = appSessionStorage(m_parts->limited, m_preferences);
    // The weak pointer lets a late storage callback find the notices gone and do nothing.
    sessions->setSaveFailureNotice([notices = std::weak_ptr<Notices>(m_notices)](const QString &message) {
        if (const std::shared_ptr<Notices> held = notices.lock())
            held->raise(message);
    });

    auth::HostedAuthOptions options;
    options.authUrl = m_options.authUrl;
    options.publishableKey = m_options.publishableKey;
    options.sessionStorage = std::move(sessions);
    m_parts->verifiers = std::make_shared<SecurePkceStorage>(m_parts->limited);
    m_parts->verifierProbe = std::make_unique<StoredVerifierProbe>(*m_parts->verifiers);
    options.verifierStorage = m_parts->verifiers;
    m_parts->client = std::make_unique<auth::HostedAuthClient>(std::move(options));
    co_await m_parts->client->initialize();
    // Reached only if the client started; an exception above leaves the slot as it was.
    m_slot.set(m_parts->client.get());
}

void AuthClientSetup::presentNoticesWith(Presenter presenter)
{
    m_notices->presenter = std::move(presenter);
    if (!m_notices->presenter)
        return;
    // The list is emptied before presenting: two held messages are shown in order, and a later
    // presenter does not get them again.
    for (const QString &message : std::exchange(m_notices->held, {}))
        m_notices->presenter(message);
}

void AuthClientSetup::Notices::raise(const QString &message)
{
    if (presenter)
        presenter(message);
    else
        held.append(message);
}

SignInVerifierProbe *AuthClientSetup::verifierProbe() const
{
    return m_parts->verifierProbe.get();
}

} // namespace tavoni
