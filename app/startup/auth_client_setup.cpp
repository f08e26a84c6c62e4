#include "app/startup/auth_client_setup.h"

#include "app/providers/sign_in_verifier_probe.h"
#include "app/services/api/shell_api_adapters.h"
#include "app/services/auth/secure_local_storage.h"
#include "app/services/auth/secure_pkce_storage.h"
#include "app/shell/error_presenter.h"
#include "app/shell/shell_services.h"
#include "platform/auth/hosted_auth_client.h"
#include "platform/securestore/keychain_secret_store.h"

namespace tavoni {

struct AuthClientSetup::Parts
{
    securestore::KeychainSecretStore keychain;
    std::shared_ptr<SecurePkceStorage> verifiers;
    std::unique_ptr<StoredVerifierProbe> verifierProbe;
    std::unique_ptr<auth::HostedAuthClient> client;
    ApiSessionRecheck sessionRecheck;
    ApiCapabilities capabilities;
};

AuthClientSetup::AuthClientSetup(prefs::Preferences &preferences, QObject *noticeContext)
    : m_preferences(preferences)
    , m_noticeContext(noticeContext)
    , m_parts(std::make_unique<Parts>())
{
    shellServices().sessionRecheck = &m_parts->sessionRecheck;
    shellServices().capabilities = &m_parts->capabilities;
}

AuthClientSetup::~AuthClientSetup()
{
    if (auth::authClientOrNull() == m_parts->client.get())
        auth::setAuthClient(nullptr);
    shellServices().sessionRecheck = nullptr;
    shellServices().capabilities = nullptr;
}

QCoro::Task<void> AuthClientSetup::initialize()
{
    std::shared_ptr<SecureLocalStorage> sessions = appSessionStorage(m_parts->keychain, m_preferences);
    sessions->setSaveFailureNotice(
        [context = m_noticeContext](const QString &message) { ErrorPresenter::show(context, message); });

    auth::HostedAuthOptions options;
    options.authUrl = QUrl(QStringLiteral(TAVONI_AUTH_URL));
    options.publishableKey = QStringLiteral(TAVONI_AUTH_PUBLISHABLE_KEY);
    options.sessionStorage = std::move(sessions);
    m_parts->verifiers = std::make_shared<SecurePkceStorage>(m_parts->keychain);
    m_parts->verifierProbe = std::make_unique<StoredVerifierProbe>(*m_parts->verifiers);
    options.verifierStorage = m_parts->verifiers;
    m_parts->client = std::make_unique<auth::HostedAuthClient>(std::move(options));
    co_await m_parts->client->initialize();
    auth::setAuthClient(m_parts->client.get());
}

SignInVerifierProbe *AuthClientSetup::verifierProbe() const
{
    return m_parts->verifierProbe.get();
}

} // namespace tavoni
