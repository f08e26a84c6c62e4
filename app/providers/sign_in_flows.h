#pragma once

#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

namespace tavoni {

class AccountEntryFlow;
class AuthFlowHost;
class ConsentGate;
class SessionRestore;

/// The ways in: browser and e-mail sign-ins, the gate that sign-in links pass, and the client's signed-in events.
/// A signed-in user is let in once the device is settled for him, by the server's consent answer, and the
/// account's services start. Owned by the sign-in notifier.
///
/// A QObject only so that a flow that waits can tell whether it is still there.
class SignInFlows final : public QObject
{
public:
    SignInFlows(AuthFlowHost &host, SessionRestore &restore, ConsentGate &consent, AccountEntryFlow &entry);

    /// Completes once the browser was asked to open the provider's page; the sign-in link carries the sign-in on.
    async::Future<void> signInWithBrowser(QString provider);
    /// Completes when the client's password sign-in succeeded or failed. The e-mail is trimmed, the password taken
    /// as typed.
    async::Future<void> signInWithEmail(const QString &email, const QString &password);

    /// Only sheet sign-ins can be cancelled, and no flow of the desktop starts one.
    bool canCancelPendingLogin() const;
    void cancelPendingLogin();

    /// Whether a sign-in link may be exchanged now: a browser sign-in of this run waits for it, or, signed out, one
    /// of an earlier run left its verifier behind.
    QCoro::Task<bool> awaitsSignInLink();
    /// The code of a sign-in link was refused for good: the waiting sign-in ends on the login screen. Signed out with
    /// no browser sign-in begun in this run, it is only logged.
    void signInLinkRefused();

    /// The client signed a user in: settles the device for the client's current user, then lets the user in by
    /// the server's consent answer.
    QCoro::Task<void> handleSignedIn();

private:
    QCoro::Task<void> runBrowserSignIn(QString provider);
    QCoro::Task<void> runEmailSignIn(QString email, QString password);
    bool waitsForBrowserLink() const;

    AuthFlowHost &m_host;
    SessionRestore &m_restore;
    ConsentGate &m_consent;
    AccountEntryFlow &m_entry;
    bool m_signInStartedThisRun = false;
    bool m_browserSignInStartedThisRun = false;
    /// A refused link ended this run's browser sign-in; the browser's own link may still come after it.
    bool m_browserSignInEndedByRefusedLink = false;
    int m_loginAttempt = 0;
};

} // namespace tavoni
