#pragma once

#include "platform/async/future.h"
#include "platform/async/timers.h"
#include "platform/securestore/secret_store.h"

#include <QHash>

#include <chrono>
#include <functional>

namespace tavoni::securestore {

/// How long one operation of the credential store may take before it counts as unavailable.
inline constexpr std::chrono::seconds secretStoreTimeLimit { 10 };

/// A secret store whose every operation fails as unavailable once `limit` passes without an answer (on the process
/// timers). A desktop keyring that never answers (a stalled Secret Service, an unlock prompt nobody sees) must not
/// hold up the start; the late answer is dropped.
///
/// An operation given up on still runs in the wrapped store and may land later. So that a late write or removal
/// can never land after a newer operation of its key (bringing a signed-out session back, or overwriting a newer
/// token), every operation on a key starts only once the writes and removals asked for before it on that key have
/// ended in the wrapped store, while its caller still hears "unavailable" at the limit. Other keys are not held up,
/// and reads hold up nothing, since a late read changes nothing.
///
/// The wrapped store must outlive this one and every operation it started.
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
    template<typename T> using Operation = std::function<QCoro::Task<T>()>;
    enum class Effect { reads, changes };

    template<typename T> QCoro::Task<T> limited(Operation<T> operation, Effect effect, const char *name, QString key);

    SecretStore &m_store;
    async::Micros m_limit;
    // Per key, when the last write or removal handed to the wrapped store has ended, either way. One entry per key
    // ever used: the app uses a fixed handful.
    QHash<QString, async::Future<void>> m_lastChange;
};

} // namespace tavoni::securestore
