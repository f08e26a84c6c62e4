#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>
#include <stdexcept>

namespace tavoni::securestore {

/// The failure of a secret store operation. Its message names the operation, the key and the store's own reason,
/// never the secret.
class SecretStoreError : public std::runtime_error
{
public:
    enum class Kind {
        /// The store cannot be reached or used at all (no keyring service, no session bus, access refused):
        /// every later operation is likely to fail the same way until the desktop session changes.
        Unavailable,
        /// The store answered but this operation failed.
        Failed,
    };

    SecretStoreError(Kind kind, const QString &message);

    Kind kind() const noexcept { return m_kind; }
    bool isUnavailable() const noexcept { return m_kind == Kind::Unavailable; }

private:
    Kind m_kind;
};

/// The operating system's credential store: small secrets under text keys, kept encrypted outside the app's own
/// files. Operations may complete on later turns of the event loop; they fail with SecretStoreError.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    /// The text stored under `key`, or none when nothing is stored there.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    /// Stores `value` under `key`, replacing what was there.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    /// Deletes what is stored under `key`; deleting a key that holds nothing succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace tavoni::securestore
