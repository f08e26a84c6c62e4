#pragma once

#include "platform/auth/auth_storage.h"

#include <QHash>

namespace tavoni::auth {

/// Session storage that lives as long as the object: for tests and for runs that must leave nothing behind.
class MemorySessionStorage final : public SessionStorage
{
public:
    QCoro::Task<void> initialize() override;
    QCoro::Task<bool> hasAccessToken() override;
    QCoro::Task<std::optional<QByteArray>> accessToken() override;
    QCoro::Task<void> persistSession(QByteArray json) override;
    QCoro::Task<void> removePersistedSession() override;

    /// What is stored now.
    std::optional<QByteArray> stored() const { return m_stored; }
    void setStored(std::optional<QByteArray> json) { m_stored = std::move(json); }
    int initializeCalls() const { return m_initializeCalls; }
    int persistCalls() const { return m_persistCalls; }

private:
    std::optional<QByteArray> m_stored;
    int m_initializeCalls = 0;
    int m_persistCalls = 0;
};

/// Verifier storage that lives as long as the object. Keys are kept apart as given.
class MemoryVerifierStorage final : public VerifierStorage
{
public:
    QCoro::Task<std::optional<QString>> getItem(QString key) override;
    QCoro::Task<void> setItem(QString key, QString value) override;
    QCoro::Task<void> removeItem(QString key) override;

    /// Every stored item, for tests to look at.
    const QHash<QString, QString> &items() const { return m_items; }

private:
    QHash<QString, QString> m_items;
};

} // namespace tavoni::auth
