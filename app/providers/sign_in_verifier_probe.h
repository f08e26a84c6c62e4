#pragma once

#include "platform/auth/auth_storage.h"

#include <qcoro/qcorotask.h>

namespace tavoni {

/// Tells whether a browser sign-in started earlier, possibly in an earlier run, still waits for its link: the
/// authentication client keeps the code verifier of such a sign-in until the link's code is exchanged.
class SignInVerifierProbe
{
public:
    virtual ~SignInVerifierProbe() = default;
    virtual QCoro::Task<bool> hasStoredVerifier() = 0;
};

/// Asks the client's verifier storage. The verifier itself is read only to see that it is there.
class StoredVerifierProbe final : public SignInVerifierProbe
{
public:
    /// `storage` must outlive the probe.
    explicit StoredVerifierProbe(auth::VerifierStorage &storage)
        : m_storage(storage)
    {
    }

    QCoro::Task<bool> hasStoredVerifier() override;

private:
    auth::VerifierStorage &m_storage;
};

} // namespace tavoni
