#include "app/services/auth/secure_pkce_storage.h"

#include "app/services/auth/session_keys.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/securestore/secret_store.h"

namespace tavoni {

namespace {

// The key is the client's name for the entry, not a secret; the verifier itself never reaches the line.
void logFailure(const char *operation, const QString &key)
{
    log::write(QStringLiteral("[SecurePkce] %1(%2) 실패: ").arg(QLatin1String(operation), key)
        + async::describeFailure(std::current_exception()));
}

} // namespace

QCoro::Task<std::optional<QString>> SecurePkceStorage::getItem(QString key)
{
    try {
        co_return co_await m_store.read(verifierStorageKey);
    } catch (...) {
        logFailure("getItem", key);
        co_return std::nullopt;
    }
}

QCoro::Task<void> SecurePkceStorage::setItem(QString key, QString value)
{
    try {
        co_await m_store.write(verifierStorageKey, value);
    } catch (...) {
        // A browser sign-in without its verifier can only fail when the link comes back: better never to open it.
        logFailure("setItem", key);
        throw;
    }
}

QCoro::Task<void> SecurePkceStorage::removeItem(QString key)
{
    try {
        co_await m_store.remove(verifierStorageKey);
    } catch (...) {
        logFailure("removeItem", key);
    }
}

} // namespace tavoni
