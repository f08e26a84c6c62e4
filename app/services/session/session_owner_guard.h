#pragma once

#include "platform/auth/auth_client.h"

#include <memory>
#include <optional>

namespace tavoni {

/// Remembers which session the app accepted as the current account's and keeps the authentication client on it.
/// A token refresh started for an earlier account can finish after a sign-out or an account switch and put that
/// account's session back into the client; the guard notices it from the refreshed event, and either signs the stale
/// session out or puts the accepted one back. Until then `admitsCurrentSession` keeps requests from being sent with
/// the wrong account's token. One per run, owned by the composition root; UI thread only.
class SessionOwnerGuard
{
public:
    SessionOwnerGuard();
    ~SessionOwnerGuard();
    SessionOwnerGuard(const SessionOwnerGuard &) = delete;
    SessionOwnerGuard &operator=(const SessionOwnerGuard &) = delete;

    /// Starts following `client`: accepts its current session and listens to its events. Called before the sign-in
    /// notifier subscribes, so the guard has judged every event before the notifier reacts to it. `client` must stay
    /// until `detach` or the guard's end.
    void attach(auth::AuthClient &client);
    /// Stops following the client and forgets the accepted session and the recorded sign-out.
    void detach();
    bool isAttached() const;

    /// Whether a request may go out with `session`: yes without a session, while nothing is accepted, and when the
    /// session belongs to the accepted session's user.
    bool admitsCurrentSession(const std::optional<auth::Session> &session) const;

    /// The sign-in notifier moved to unauthenticated: nothing is accepted until a new sign-in.
    void recordSignedOut();

    /// The session the app accepted, or none.
    const std::optional<auth::Session> &acceptedSession() const;
    /// Whether a sign-out was recorded since the last accepted session.
    bool hasSignedOut() const;

private:
    struct State;
    // Shared with the follow-ups a refresh starts on a later turn, which give up once the guard is gone.
    std::shared_ptr<State> m_state;
};

} // namespace tavoni
