#pragma once

#include "app/models/auth_state.h"
#include "app/providers/auth_transition_rules.h"
#include "app/services/api/account_records.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace tavoni {

struct AuthServices;

/// The transition reason of a browser sign-in. Only such a sign-in waits for a sign-in link and is judged by the
/// watchdog.
inline const QString browserSignInReason = QStringLiteral("login.oauthWeb");

/// What the sign-in flows ask the backend about the signed-in account. Request failures reach the caller.
class AccountQuestions
{
public:
    virtual ~AccountQuestions() = default;
    /// The account's "account_status" and "deletion_scheduled_at". `forBoot`: one short attempt, so a start never
    /// waits for retries.
    virtual QCoro::Task<SessionStatus> sessionStatus(bool forBoot) = 0;
    /// The document types the user must still consent to; empty when nothing is pending.
    virtual QCoro::Task<QStringList> requiredReconsents() = 0;
};

/// When and why the sign-in under way began.
struct PendingSignIn
{
    /// On the monotonic clock.
    time::Micros since;
    /// The transition reason that entered authenticating.
    QString reason;
};

/// What the sign-in flows see of the notifier that owns them: the state, the one step that changes it, and the
/// services. A flow that waited checks `gone()` (and that the user it began with is still the state's) before it
/// acts on what it waited for.
class AuthFlowHost
{
public:
    virtual const AuthState &state() const = 0;
    /// The transition step; no flow changes the state another way.
    virtual void transition(AuthPhase to, const QString &reason, TransitionFields fields = {}) = 0;
    /// Set while the phase is authenticating.
    virtual const std::optional<PendingSignIn> &pendingSignIn() const = 0;
    /// The owner was disposed: nothing may change any more.
    virtual bool gone() const = 0;
    /// Completed: the client, the preferences and the settler are never null.
    virtual const AuthServices &services() const = 0;
    virtual AccountQuestions &questions() = 0;

    /// The user of the client's current session, which may differ from the state's while a flow waits.
    std::optional<QString> sessionUserId() const;

protected:
    ~AuthFlowHost() = default;
};

} // namespace tavoni
