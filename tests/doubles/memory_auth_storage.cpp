/*
 * Keeps the session and the verifiers in plain members behind the coroutine interfaces of the real
 * storage. None of the bodies awaits anything, so no operation is left half done while another
 * runs.
 */
#include "tests/doubles/memory_auth_storage.h"

namespace tavoni::auth {

QCoro::Task<void> MemorySessionStorage::initialize()
{
    ++m_initializeCalls;
    co_return;
}

QCoro::Task<bool> MemorySessionStorage::hasAccessToken()
{
    co_return m_stored.has_value();
}

QCoro::Task<std::optional<QByteArray>> MemorySessionStorage::accessToken()
{
    // A copy first: GCC 12 moves a member named in co_return out of the object.
    const std::optional<QByteArray> stored = m_stored;
    co_return stored;
}

QCoro::Task<void> MemorySessionStorage::persistSession(QByteArray json)
{
    m_stored = std::move(json);
    // Counts every call, including one that stores the same session again.
    ++m_persistCalls;
    co_return;
}

QCoro::Task<void> MemorySessionStorage::removePersistedSession()
{
    m_stored.reset();
    co_return;
}

QCoro::Task<std::optional<QString>> MemoryVerifierStorage::getItem(QString key)
{
    const auto it = m_items.constFind(key);
    // A missing key gives no value, which stays distinct from a stored empty string.
    co_return it == m_items.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> MemoryVerifierStorage::setItem(QString key, QString value)
{
    m_items.insert(key, value);
    co_return;
}

QCoro::Task<void> MemoryVerifierStorage::removeItem(QString key)
{
    m_items.remove(key);
    co_return;
}

} // namespace tavoni::auth
