#pragma once

#include "app/models/auth_state.h"
#include "app/services/session/sign_out_intent.h"
#include "platform/auth/auth_client.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni {

/// What a transition of the sign-in state carries besides its target phase. A field left empty keeps the current
/// value where the target keeps the user (see `nextAuthState`).
struct TransitionFields
{
    std::optional<QString> userId = std::nullopt;
    std::optional<QString> email = std::nullopt;
    std::optional<QString> userName = std::nullopt;
    std::optional<QString> errorMessage = std::nullopt;
    std::optional<QStringList> pendingConsents = std::nullopt;
    std::optional<time::Instant> deletionScheduledAt = std::nullopt;
    bool clearDeletionScheduledAt = false;
    bool bumpRefreshEpoch = false;
};

/// Whether the phase table lists `from` → `to`. The same phase and accountGone are always listed. The table only
/// reports: an unlisted transition is still performed, and logged.
bool isAllowedTransition(AuthPhase from, AuthPhase to);

/// The state after moving `current` to `to` with `fields`. Leaving the user (booting, unauthenticated) drops the
/// user fields and the pending consents; any other target keeps what is not given. An error message never
/// outlives the transition after the one that set it.
AuthState nextAuthState(const AuthState &current, AuthPhase to, const TransitionFields &fields);

/// "AuthPhase." followed by the phase's name, as log lines write a phase.
QString phaseLogName(AuthPhase phase);

/// "SignOutSource." followed by the source's name, as transition reasons write a sign-out source.
QString signOutSourceLogName(SignOutSource source);

/// The name shown for a user: the metadata's "full_name" when it is text, else its "name" when it is text, else
/// the e-mail.
std::optional<QString> displayNameOf(const auth::AuthUser &user);

} // namespace tavoni
