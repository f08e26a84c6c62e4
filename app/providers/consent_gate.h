#pragma once

#include "app/models/auth_state.h"
#include "app/providers/foreground_timer.h"
#include "platform/async/single_runner.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavoni {

class AuthFlowHost;

/// The preference that remembers that the signed-in user owed no consent at the last answer of the server; it
/// chooses the phase when the server cannot be asked.
inline const QString consentResolvedKey = QStringLiteral("consent_resolved_v1");

/// The consent answer a user enters with.
struct EntryConsent
{
    AuthPhase phase = AuthPhase::authenticated;
    QStringList pending;
    /// False: the server could not be asked and the last known answer chose the phase.
    bool answered = false;
};

/// A signed-in user enters only when the server lists no document that still needs consent. When the server cannot
/// be asked, the last known answer decides, and the question is repeated with a backoff while the app is in the
/// foreground, until the server confirms the user. Owned by the sign-in notifier, which tells it of every
/// transition.
///
/// A QObject only so that a check that waits can tell whether the gate is still there.
class ConsentGate final : public QObject
{
public:
    /// Who may be measured for install attribution: the confirmed user while authenticated, else none.
    using ConsentedAccountSink = std::function<void(std::optional<QString> accountId)>;

    /// `consentedAccount` is told after every transition; empty: nobody is told.
    explicit ConsentGate(AuthFlowHost &host, ConsentedAccountSink consentedAccount = {});

    /// Asks the server for the user of the state and moves the phase by the answer; an answer that arrives after
    /// the state's user stopped being `expectedUserId` is dropped. A failure schedules the next recheck.
    QCoro::Task<void> check(std::optional<QString> expectedUserId);
    /// Asks the server for the user who is signing in; nothing is recorded until `admit` knows whose answer it is.
    QCoro::Task<EntryConsent> askOnEntry();
    /// `userId` enters with `answer`: an answer of the server is recorded, and confirms the user when it listed
    /// nothing. Runs before the transition that lets the user in.
    void admit(const QString &userId, const EntryConsent &answer);
    /// The phase the last recorded answer gives.
    AuthPhase lastKnownPhase() const;

    /// The consent screen was passed.
    void markSatisfied();
    /// Asks at once unless the user of the state is confirmed or owes consent; a request while a check runs is
    /// folded into exactly one more check.
    void recheckIfUnconfirmed();
    /// Arms the next step of the backoff, unless no recheck is needed or one is armed already.
    void scheduleRecheck();
    /// After every transition, and after a check that made none: forgets the confirmation and the backoff that
    /// belong to another user than the state's, and hands the consented account over.
    void syncWithState();
    /// Cancels the armed recheck; the backoff starts over.
    void resetRecheck();

private:
    bool needsRecheck() const;
    void recordResolved(bool resolved);

    AuthFlowHost &m_host;
    ConsentedAccountSink m_consentedAccount;
    /// The user for whom the server confirmed, in this run, that nothing is pending.
    std::optional<QString> m_confirmedUserId;
    async::SingleRunner m_runner;
    ForegroundTimer m_timer;
    int m_attempt = 0;
    /// The user the backoff belongs to.
    std::optional<QString> m_recheckUserId;
};

} // namespace tavoni
