#pragma once

#include "app/models/auth_state.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QObject>

namespace tavoni {

/// Where the router and the root read the sign-in state: its current value and every change of it.
class AuthStateSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual AuthState current() const = 0;

Q_SIGNALS:
    /// The state became `state`; `current()` already answers it.
    void changed(const tavoni::AuthState &state);
};

/// A sign-in state its owner sets: the root's source, which the composition root keeps at "booting" and then sets
/// from the sign-in notifier once that exists; tests set it by hand.
class AuthStateRelay final : public AuthStateSource
{
    Q_OBJECT
public:
    explicit AuthStateRelay(AuthState initial = {}, QObject *parent = nullptr)
        : AuthStateSource(parent)
        , m_state(std::move(initial))
    {
    }

    AuthState current() const override { return m_state; }

    /// Takes `state` and tells the listeners, unless it equals the current one.
    void set(const AuthState &state);
    /// A state of `phase` for `userId`.
    void set(AuthPhase phase, std::optional<QString> userId = std::nullopt);

private:
    AuthState m_state;
};

/// True when `auth` holds a session once the sign-in has settled: a start that is still restoring the session is
/// waited for. Signed out, gone or leaving is false.
QCoro::Task<bool> signedInOnceSettled(AuthStateSource &auth);

/// The sign-in state the root follows, lent by the composition root; without it the provider holds none. Views
/// made while the start-up still runs read it, never the sign-in notifier, which exists only once the
/// authentication client is ready.
extern const state::ServiceProvider<AuthStateSource> rootAuthStateProvider;

} // namespace tavoni
