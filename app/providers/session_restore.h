#pragma once

#include "app/services/session/sign_out_intent.h"
#include "platform/auth/auth_client.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <optional>

namespace tavoni {

class AccountEntryFlow;
class AuthFlowHost;
class ConsentGate;
class SignOutFlow;

/// The restore of a session stored by an earlier run, the validation of a session with the server, and the ways a
/// session is turned away: an unclean device and an account the server no longer knows. Owned by the sign-in
/// notifier, with the flows it hands over to.
///
/// A QObject only so that a flow that waits can tell whether it is still there.
class SessionRestore final : public QObject
{
public:
    SessionRestore(AuthFlowHost &host, ConsentGate &consent, SignOutFlow &signOut, AccountEntryFlow &entry);

    /// Settles the device for the stored session's user, lets the user in by the server's answer (or, without one,
    /// by the last known consent answer), then checks the consents and starts the account's services. A restore
    /// that breaks off before the user was let in refuses entry, so the boot screen never stays up for good.
    QCoro::Task<void> restore(auth::Session session);
    /// Asks the server about `userId`'s account: one that is gone is signed out fully, a scheduled deletion is read.
    /// While restoring, the answer (or its absence after a short limit) lets the user in.
    QCoro::Task<void> validate(QString userId);
    /// The device still holds another account's records: the session ends and the login screen says why.
    QCoro::Task<void> refuseEntryOnUncleanDevice(std::optional<QString> userId);

private:
    AuthFlowHost &m_host;
    ConsentGate &m_consent;
    SignOutFlow &m_signOut;
    AccountEntryFlow &m_entry;
};

} // namespace tavoni
