#pragma once

#include "platform/async/timers.h"
#include "platform/securestore/secret_store.h"

#include <chrono>

namespace tavoni::securestore {

/// How long one operation of the credential store may take before it counts as unavailable.
inline constexpr std::chrono::seconds secretStoreTimeLimit { 10 };

/// A secret store whose every operation fails as unavailable once `limit` passes without an answer (on the process
/// timers). A desktop keyring that never answers (a stalled Secret Service, an unlock prompt nobody sees) must not
/// hold up the start or every later operation queued behind the stalled one; the late answer is dropped. The
/// wrapped store must outlive this one and every operation it started.
class TimeLimitedSecretStore final : public SecretStore
{
public:
    explicit TimeLimitedSecretStore(SecretStore &store, async::Micros limit = secretStoreTimeLimit)
        : m_store(store)
        , m_limit(limit)
    {
    }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    SecretStore &m_store;
    async::Micros m_limit;
};

} // namespace tavoni::securestore
