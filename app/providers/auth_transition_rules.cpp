/*
 * Works out changes of the sign-in state without performing them: one function judges a pair of
 * phases, another computes the following state from the current one and the given fields, and the
 * rest produce names for logs and for the user. Results depend on the arguments alone.
 */
#include "app/providers/auth_transition_rules.h"

#include <QMetaEnum>

namespace tavoni {

bool isAllowedTransition(AuthPhase from, AuthPhase to)
{
    using enum AuthPhase;
    // Tested before the table, so a change of fields within one phase passes. For an account found
    // gone, authenticated → accountGone passes here, while accountGone → signingOut →
    // unauthenticated is listed below.
    if (from == to || to == accountGone)
        return true;
    switch (from) {
    case booting:
        return to == restoringSession || to == unauthenticated;
    case restoringSession:
        return to == authenticated || to == needsConsent || to == unauthenticated;
    case unauthenticated:
        return to == authenticating || to == authenticated || to == needsConsent;
    case authenticating:
        return to == authenticated || to == needsConsent || to == unauthenticated;
    case authenticated:
        return to == needsConsent || to == unauthenticated || to == signingOut;
    case needsConsent:
        return to == authenticated || to == unauthenticated || to == signingOut;
    case accountGone:
        return to == unauthenticated || to == signingOut;
    case signingOut:
        return to == unauthenticated;
    }
    return false;
}

AuthState nextAuthState(const AuthState &current, AuthPhase to, const TransitionFields &fields)
{
    // Starts blank instead of copying `current`, so a field added to AuthState is lost on each
    // transition until it is carried over here.
    AuthState next;
    next.phase = to;
    next.errorMessage = fields.errorMessage;
    // Computed ahead of the early return, so the count survives a sign-out: epoch 4 stays 4, or
    // becomes 5 with a bump.
    next.refreshEpoch = current.refreshEpoch + (fields.bumpRefreshEpoch ? 1 : 0);
    if (to == AuthPhase::booting || to == AuthPhase::unauthenticated)
        return next;

    next.userId = fields.userId ? fields.userId : current.userId;
    next.email = fields.email ? fields.email : current.email;
    next.userName = fields.userName ? fields.userName : current.userName;
    next.pendingConsents = fields.pendingConsents ? *fields.pendingConsents : current.pendingConsents;
    // The flag wins over a date given with it. With neither, the known date stays, which is how
    // validateSession keeps it when the server's date is unreadable.
    if (fields.clearDeletionScheduledAt)
        next.deletionScheduledAt.reset();
    else
        next.deletionScheduledAt
            = fields.deletionScheduledAt ? fields.deletionScheduledAt : current.deletionScheduledAt;
    return next;
}

QString phaseLogName(AuthPhase phase)
{
    return QStringLiteral("AuthPhase.") + QString::fromLatin1(QMetaEnum::fromType<AuthPhase>().valueToKey(int(phase)));
}

QString signOutSourceLogName(SignOutSource source)
{
    const char *name = "unknown";
    switch (source) {
    case SignOutSource::unknown:
        break;
    case SignOutSource::explicitLogout:
        name = "explicitLogout";
        break;
    case SignOutSource::accountGone410:
        name = "accountGone410";
        break;
    case SignOutSource::accountGoneConfirmed:
        name = "accountGoneConfirmed";
        break;
    case SignOutSource::refreshFailed401:
        name = "refreshFailed401";
        break;
    case SignOutSource::uploadRefreshFailed:
        name = "uploadRefreshFailed";
        break;
    case SignOutSource::staleSessionDiscarded:
        name = "staleSessionDiscarded";
        break;
    case SignOutSource::deviceNotCleared:
        name = "deviceNotCleared";
        break;
    case SignOutSource::accountDeletionFinalize:
        name = "accountDeletionFinalize";
        break;
    }
    return QStringLiteral("SignOutSource.") + QLatin1String(name);
}

std::optional<QString> displayNameOf(const auth::AuthUser &user)
{
    // Only the type is checked: a number under "full_name" is passed over for "name", but an empty
    // string there is returned as it is.
    for (const char *key : { "full_name", "name" }) {
        const QVariant value = user.userMetadata.value(QLatin1String(key));
        if (value.typeId() == QMetaType::QString)
            return value.toString();
    }
    return user.email;
}

} // namespace tavoni
