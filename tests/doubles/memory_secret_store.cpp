/*
 * Passes each operation through the same three steps: `enter` records its start, `answerTurn`
 * waits, and `leave` records its end and may throw. Only after that are the entries read or
 * changed, so a failed operation has no effect on them. The journal and the running counts let a
 * test see the order and overlap of operations.
 */
#include "tests/doubles/memory_secret_store.h"

#include "platform/async/future.h"

#include <algorithm>
#include <utility>

namespace tavoni::securestore {

namespace {

QString nameOf(MemorySecretStore::Operation operation)
{
    switch (operation) {
    case MemorySecretStore::Operation::read:
        return QStringLiteral("read");
    case MemorySecretStore::Operation::write:
        return QStringLiteral("write");
    case MemorySecretStore::Operation::remove:
        return QStringLiteral("remove");
    }
    return {};
}

// Awaiting a finished future resumes on a later turn: the yield a real store's round trip makes.
QCoro::Task<void> laterTurn()
{
    co_await async::Future<void>::ready();
}

} // namespace

QCoro::Task<void> MemorySecretStore::answerTurn()
{
    // The flag is looked at once, when the operation starts waiting. Clearing it later does not
    // free operations already held; only `releaseStalled` does.
    if (!m_stalled) {
        co_await laterTurn();
        co_return;
    }
    async::Promise<void> held;
    m_held.append(held);
    const async::Future<void> answered = held.future();
    co_await answered;
}

void MemorySecretStore::releaseStalled()
{
    // The list is emptied before any promise is completed, so an operation that stalls in the
    // meantime joins a new list and not the one being walked.
    for (async::Promise<void> &held : std::exchange(m_held, {}))
        held.setValue();
}

int MemorySecretStore::enter(Operation operation, const QString &key)
{
    m_journal.append(nameOf(operation) + QLatin1Char(' ') + key);
    // Two overlapping operations raise the maximum to 2; operations run strictly one after another
    // leave it at 1.
    m_mostRunning = std::max(m_mostRunning, ++m_running);
    // The journal only grows, so this index stays valid until `leave` marks the line, whatever
    // else starts in between.
    return int(m_journal.size()) - 1;
}

void MemorySecretStore::leave(int index, Operation operation, const QString &key)
{
    // Comes before the throw, so failed operations do not stay counted as running.
    --m_running;
    // Failures are looked up at the end of the operation, so `setFailure` also affects those still
    // waiting.
    const auto failure = m_failures.constFind(operation);
    if (failure == m_failures.cend())
        return;
    m_journal[index] += QStringLiteral(" failed");
    throw SecretStoreError(*failure, QStringLiteral("memory %1(%2) failed").arg(nameOf(operation), key));
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    const int index = enter(Operation::read, key);
    co_await answerTurn();
    leave(index, Operation::read, key);
    // Looked up after the wait, so the answer includes changes made while the read was under way.
    co_return entry(key);
}

QCoro::Task<void> MemorySecretStore::write(QString key, QString value)
{
    const int index = enter(Operation::write, key);
    co_await answerTurn();
    leave(index, Operation::write, key);
    m_entries.insert(key, value);
}

QCoro::Task<void> MemorySecretStore::remove(QString key)
{
    const int index = enter(Operation::remove, key);
    co_await answerTurn();
    // Throws on a simulated failure, which leaves the entry in place.
    leave(index, Operation::remove, key);
    m_entries.remove(key);
}

void MemorySecretStore::setFailure(Operation operation, std::optional<SecretStoreError::Kind> kind)
{
    if (kind)
        m_failures.insert(operation, *kind);
    else
        m_failures.remove(operation);
}

std::optional<QString> MemorySecretStore::entry(const QString &key) const
{
    const auto found = m_entries.constFind(key);
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

} // namespace tavoni::securestore
