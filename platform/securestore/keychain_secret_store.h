#pragma once

#include "platform/securestore/secret_store.h"

namespace tavoni::securestore {

/// The secret store of the desktop session (Secret Service on Linux, Credential Manager on Windows) through
/// QtKeychain, all entries under one service name. The library's plain-file fallback stays off: a secret either
/// reaches the credential store or is not stored.
class KeychainSecretStore final : public SecretStore
{
public:
    static inline const QString serviceName = QStringLiteral("com.tavoni.app");

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
};

} // namespace tavoni::securestore
