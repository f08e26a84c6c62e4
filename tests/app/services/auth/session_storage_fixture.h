#pragma once

#include "app/services/auth/secure_local_storage.h"
#include "platform/log/log.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/doubles/memory_secret_store.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tavoni::test {

/// Preferences that note each change of a key together with how many credential store operations had started by
/// then, so a test can tell whether the removal marker moved before, between or after the store's operations.
class JournalingPreferences final : public prefs::Preferences
{
public:
    explicit JournalingPreferences(const securestore::MemorySecretStore &store)
        : m_store(store)
    {
    }

    std::optional<prefs::PrefValue> value(const QString &key) const override { return m_inner.value(key); }
    bool setValue(const QString &key, const prefs::PrefValue &value) override
    {
        changes.append(QStringLiteral("set %1 @%2").arg(key).arg(m_store.journal().size()));
        return m_inner.setValue(key, value);
    }
    bool remove(const QString &key) override
    {
        if (m_inner.contains(key))
            changes.append(QStringLiteral("remove %1 @%2").arg(key).arg(m_store.journal().size()));
        return m_inner.remove(key);
    }
    QStringList keys() const override { return m_inner.keys(); }

    QStringList changes;

private:
    const securestore::MemorySecretStore &m_store;
    prefs::MemoryPreferences m_inner;
};

/// A session storage over an in-memory credential store and preference store, with the log and the user notices
/// it produced.
class SessionStorageTest : public ::testing::Test
{
protected:
    using Operation = securestore::MemorySecretStore::Operation;
    using Kind = securestore::SecretStoreError::Kind;

    static inline const QString key = QStringLiteral("tavoni-test-auth-token");
    static inline const QString marker = key + QStringLiteral("-removal-pending");
    static inline const QByteArray session = QByteArrayLiteral(R"({"access_token":"tok-1","refresh_token":"r-1"})");
    static inline const QByteArray newerSession
        = QByteArrayLiteral(R"({"access_token":"tok-2","refresh_token":"r-2"})");

    void SetUp() override
    {
        log::setSink([this](const QString &line) { logLines << line; });
        storage.setSaveFailureNotice([this](const QString &message) { notices << message; });
    }
    void TearDown() override { log::setSink({}); }

    bool logged(const QString &prefix) const
    {
        return std::any_of(logLines.begin(), logLines.end(), [&](const QString &l) { return l.startsWith(prefix); });
    }

    securestore::MemorySecretStore store;
    JournalingPreferences preferences { store };
    SecureLocalStorage storage { key, store, preferences };
    QStringList logLines;
    QStringList notices;
};

} // namespace tavoni::test
