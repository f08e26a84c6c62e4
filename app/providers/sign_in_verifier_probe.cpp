/*
 * Reads the client's stored code verifier and reports a missing or an empty one alike as not
 * stored.
 */
#include "app/providers/sign_in_verifier_probe.h"

#include "platform/auth/hosted_auth_client.h"

namespace tavoni {

QCoro::Task<bool> StoredVerifierProbe::hasStoredVerifier()
{
    const std::optional<QString> verifier = co_await m_storage.getItem(QString::fromLatin1(auth::codeVerifierKey));
    co_return verifier && !verifier->isEmpty();
}

} // namespace tavoni
