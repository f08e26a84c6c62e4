#pragma once

#include "platform/auth/auth_storage.h"

namespace tavoni {

namespace securestore {
class SecretStore;
}

/// The authentication client's verifier storage: the PKCE code verifier of a browser sign-in in the credential
/// store, always under `verifierStorageKey` whatever key the client names. Failures are logged; a failed read
/// answers none, a failed delete is ignored, and a failed write fails with the store's SecretStoreError, so the
/// browser sign-in stops before the browser opens. The store must outlive it.
class SecurePkceStorage final : public auth::VerifierStorage
{
public:
    explicit SecurePkceStorage(securestore::SecretStore &store)
        : m_store(store)
    {
    }

    QCoro::Task<std::optional<QString>> getItem(QString key) override;
    QCoro::Task<void> setItem(QString key, QString value) override;
    QCoro::Task<void> removeItem(QString key) override;

private:
    securestore::SecretStore &m_store;
};

} // namespace tavoni
