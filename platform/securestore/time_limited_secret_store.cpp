/*
 * Puts a time limit on each call to a wrapped store while keeping changes to one key in order. The
 * public methods pack their call into a function; limited queues it behind the key's last change
 * and waits for the result separately, so a timeout ends the wait but not the operation.
 */
#include "platform/securestore/time_limited_secret_store.h"

#include "platform/async/delay.h"

namespace tavoni::securestore {

namespace {

SecretStoreError timedOut(const char *operation, const QString &key)
{
    return SecretStoreError(SecretStoreError::Kind::Unavailable,
        QStringLiteral("secret store %1(%2) gave no answer in time").arg(QLatin1String(operation), key));
}

// Holds only what it was given: the operation may end long after its caller (and this store) gave up on it.
template<typename T>
QCoro::Task<void> runAfter(
    async::Future<void> previous, std::function<QCoro::Task<T>()> operation, async::Promise<T> result)
{
    co_await async::finished(previous);
    co_await async::detail::settle<T>(operation(), result);
}

} // namespace

// The operation is held in a named future before it is awaited (GCC 12 and awaited temporaries).
template<typename T>
QCoro::Task<T> TimeLimitedSecretStore::limited(Operation<T> operation, Effect effect, const char *name, QString key)
{
    const async::Future<void> previous = m_lastChange.value(key, async::Future<void>::ready());
    async::Promise<T> result;
    const async::Future<void> ended = async::toFuture(runAfter<T>(previous, std::move(operation), result));
    // If a write, a read and a second write are asked for on one key, the read and the second
    // write both wait for the first write, but the second write does not wait for the read.
    if (effect == Effect::changes)
        m_lastChange.insert(key, ended);

    // The limit includes time spent queued: behind a stalled write, a call can time out before its
    // own operation has started.
    QCoro::Task<T> bounded = async::withTimeout(result.future(), m_limit);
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

QCoro::Task<std::optional<QString>> TimeLimitedSecretStore::read(QString key)
{
    // The lambda captures the wrapped store instead of this, because it may run after this object
    // is gone.
    SecretStore &store = m_store;
    return limited<std::optional<QString>>([&store, key] { return store.read(key); }, Effect::reads, "read", key);
}

QCoro::Task<void> TimeLimitedSecretStore::write(QString key, QString value)
{
    SecretStore &store = m_store;
    return limited<void>(
        [&store, key, value = std::move(value)] { return store.write(key, value); }, Effect::changes, "write", key);
}

QCoro::Task<void> TimeLimitedSecretStore::remove(QString key)
{
    SecretStore &store = m_store;
    return limited<void>([&store, key] { return store.remove(key); }, Effect::changes, "remove", key);
}

} // namespace tavoni::securestore
