#pragma once

#include "platform/async/future.h"
#include "platform/securestore/secret_store.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <optional>

namespace tavoni::securestore {

/// A secret store in memory, the stand-in for the keychain in tests. Each operation completes on a later turn of
/// the event loop, as the real store's do, so work that is not serialised shows up as overlapping operations.
/// It can be told to fail each kind of operation.
class MemorySecretStore final : public SecretStore
{
public:
    enum class Operation { read, write, remove };

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    /// Makes every later `operation` fail with `kind`; none makes it succeed again.
    void setFailure(Operation operation, std::optional<SecretStoreError::Kind> kind);
    /// While stalled, operations that start never answer, as a keyring that hangs, until `releaseStalled`. Release
    /// them before the store goes.
    void setStalled(bool stalled) { m_stalled = stalled; }
    /// The operations held by a stall answer now.
    void releaseStalled();

    /// What is stored now, without going through an operation.
    std::optional<QString> entry(const QString &key) const;
    void setEntry(const QString &key, const QString &value) { m_entries.insert(key, value); }

    /// Every operation in the order it started, as "read key", "write key" or "remove key", with " failed"
    /// appended to those that failed (once they finished).
    QStringList journal() const { return m_journal; }
    /// The most operations that were running at one time.
    int mostRunningAtOnce() const { return m_mostRunning; }

private:
    QCoro::Task<void> answerTurn();
    int enter(Operation operation, const QString &key);
    // Ends the operation of journal line `index`; throws when the operation is told to fail.
    void leave(int index, Operation operation, const QString &key);

    QMap<QString, QString> m_entries;
    QMap<Operation, SecretStoreError::Kind> m_failures;
    QStringList m_journal;
    bool m_stalled = false;
    QList<async::Promise<void>> m_held;
    int m_running = 0;
    int m_mostRunning = 0;
};

} // namespace tavoni::securestore
