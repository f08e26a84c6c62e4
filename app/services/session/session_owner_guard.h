#pragma once

#include "platform/auth/auth_client.h"

#include <optional>

namespace tavoni {

/// Remembers which session the app accepted as the current account's and keeps the authentication client on it.
/// A token refresh started for an earlier account can finish after a sign-out or an account switch and put that
/// account's session back into the client; the guard notices it from the refreshed event, and either signs the stale
/// session out or puts the accepted one back. Until then `admitsCurrentSession` keeps requests from being sent with
/// the wrong account's token. Process-wide, UI thread only.
class SessionOwnerGuard
{
public:
    /// Starts following `client`: accepts its current session and listens to its events. Called before the sign-in
    /// notifier subscribes, so the guard has judged every event before the notifier reacts to it.
    static void attach(auth::AuthClient &client);
    /// Stops following the client and forgets the accepted session and the recorded sign-out.
    static void detach();
    static bool isAttached();

    /// Whether a request may go out with `session`: yes without a session, while nothing is accepted, and when the
    /// session belongs to the accepted session's user.
    static bool admitsCurrentSession(const std::optional<auth::Session> &session);

    /// The sign-in notifier moved to unauthenticated: nothing is accepted until a new sign-in.
    static void recordSignedOut();

    /// The session the app accepted, or none.
    static const std::optional<auth::Session> &acceptedSession();
    /// Whether a sign-out was recorded since the last accepted session.
    static bool hasSignedOut();

private:
    static void onEvent(const auth::AuthEvent &event);
    static void judgeRefresh(const auth::Session &refreshed);
};

} // namespace tavoni
