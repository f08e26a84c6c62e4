#pragma once

#include "platform/async/future.h"

#include <QString>

#include <functional>
#include <memory>

namespace tavoni::async {

namespace detail {
struct CancelState;
}

/// Keeps one cancel callback registered; the callback is removed when this goes. Move-only.
class [[nodiscard]] CancelRegistration
{
public:
    CancelRegistration() = default;
    CancelRegistration(CancelRegistration &&other) noexcept;
    CancelRegistration &operator=(CancelRegistration &&other) noexcept;
    CancelRegistration(const CancelRegistration &) = delete;
    CancelRegistration &operator=(const CancelRegistration &) = delete;
    ~CancelRegistration();

private:
    friend class CancelToken;
    CancelRegistration(std::weak_ptr<detail::CancelState> state, quint64 id)
        : m_state(std::move(state))
        , m_id(id)
    {
    }
    void reset();
    std::weak_ptr<detail::CancelState> m_state;
    quint64 m_id = 0;
};

/// The one way to ask running work to stop. A handle: copies share one state, so whoever holds a copy can cancel
/// and every holder sees it. Cancelling is final; only the first reason is kept. UI thread only.
class CancelToken
{
public:
    CancelToken();

    /// Cancels the token: runs the registered callbacks at once, in the order registered, then completes
    /// `whenCancelled`. Later calls change nothing.
    void cancel(const QString &reason = {}) const;
    bool isCancelled() const;
    /// The reason given to the first `cancel`; empty while not cancelled.
    QString reason() const;
    /// Completes when the token is cancelled (on a later turn, like every future).
    Future<void> whenCancelled() const;
    /// Calls `callback` when the token is cancelled, for as long as the registration is kept. On a token that is
    /// already cancelled it runs at once. A callback's failure goes to the error sink.
    CancelRegistration onCancel(std::function<void()> callback) const;

    friend bool operator==(const CancelToken &a, const CancelToken &b) noexcept { return a.m_state == b.m_state; }

private:
    std::shared_ptr<detail::CancelState> m_state;
};

} // namespace tavoni::async
