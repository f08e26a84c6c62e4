#include "platform/securestore/time_limited_secret_store.h"

#include "platform/async/delay.h"

namespace tavoni::securestore {

namespace {

SecretStoreError timedOut(const char *operation, const QString &key)
{
    return SecretStoreError(SecretStoreError::Kind::Unavailable,
        QStringLiteral("secret store %1(%2) gave no answer in time").arg(QLatin1String(operation), key));
}

// The operation is held in a named future before it is awaited (GCC 12 and awaited temporaries).
template<typename T>
QCoro::Task<T> limited(QCoro::Task<T> operation, async::Micros limit, const char *name, QString key)
{
    const async::Future<T> work = async::toFuture(std::move(operation));
    QCoro::Task<T> bounded = async::withTimeout(work, limit);
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(bounded);
        } else {
            T value = co_await std::move(bounded);
            co_return value;
        }
    } catch (const async::TimeoutError &) {
        throw timedOut(name, key);
    }
}

} // namespace

QCoro::Task<std::optional<QString>> TimeLimitedSecretStore::read(QString key)
{
    return limited(m_store.read(key), m_limit, "read", key);
}

QCoro::Task<void> TimeLimitedSecretStore::write(QString key, QString value)
{
    return limited(m_store.write(key, std::move(value)), m_limit, "write", key);
}

QCoro::Task<void> TimeLimitedSecretStore::remove(QString key)
{
    return limited(m_store.remove(key), m_limit, "remove", key);
}

} // namespace tavoni::securestore
