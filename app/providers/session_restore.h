#pragma once

#include "app/services/session/sign_out_intent.h"
#include "platform/auth/auth_client.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <optional>

namespace tavoni {

class AuthFlowHost;
class ConsentGate;

/// The restore of a session stored by an earlier run, the validation of a session with the server, and the ways a
/// session is turned away: an unclean device and an account the server no longer knows. Owned by the sign-in
/// notifier.
///
/// A QObject only so that a flow that waits can tell whether it is still there.
class SessionRestore final : public QObject
{
public:
    SessionRestore(AuthFlowHost &host, ConsentGate &consent);

    /// Settles the device for the stored session's user, lets the user in by the server's answer (or, without one,
    /// by the last known consent answer) and then checks the consents. A restore that breaks off before the user
    /// was let in refuses entry, so the boot screen never stays up for good.
    QCoro::Task<void> restore(auth::Session session);
    /// Asks the server about `userId`'s account: one that is gone is signed out here, a scheduled deletion is read.
    /// While restoring, the answer (or its absence after a short limit) lets the user in.
    QCoro::Task<void> validate(QString userId);
    /// The device still holds another account's records: the session ends and the login screen says why.
    QCoro::Task<void> refuseEntryOnUncleanDevice(std::optional<QString> userId);
    /// Local data was wiped or replaced: everything that watches the refresh epoch reloads.
    void announceLocalDataChanged(const QString &reason);
    /// Ends the session on this device only: through signing out to unauthenticated (through accountGone first for
    /// a gone account); a failing sign-out of the client is logged.
    QCoro::Task<void> signOutLocally(SignOutSource source);

private:
    AuthFlowHost &m_host;
    ConsentGate &m_consent;
};

} // namespace tavoni
