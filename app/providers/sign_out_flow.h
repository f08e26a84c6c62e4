#pragma once

#include "app/providers/account_neighbours.h"
#include "app/providers/recent_session_snapshot.h"
#include "app/services/api/account_records.h"
#include "app/services/session/sign_out_intent.h"
#include "platform/async/future.h"
#include "platform/auth/auth_client.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace tavoni {

class AccountBoundaryFlow;
class AuthFlowHost;
class DeviceWipe;

/// The ways a session ends: the app's own sign-outs (the user's, a gone account's, a deleted account's), which pass
/// through signing out, the account boundary, the wipe of the leaving account and the clear of memory; and the
/// client's sign-outs, which are answered for by the flow that caused them, undone once when they come right after
/// a sign-in for no known reason, or end the state without a wipe. Also the account deletion requests and the
/// session refresh before an upload. Owned by the sign-in notifier.
///
/// A QObject only so that a flow that waits can tell whether it is still there.
class SignOutFlow final : public QObject
{
public:
    /// The longest the server calls of a sign-out hold up the local steps; they go on in the background after it.
    static constexpr time::Micros communicationLimit = std::chrono::seconds(8);

    /// `neighbours` is asked only when a sign-out runs; the boundary and the wipe must outlive the flow.
    SignOutFlow(
        AuthFlowHost &host, AccountBoundaryFlow &boundary, DeviceWipe &wipe, AccountNeighboursSource neighbours);

    /// Ends the session on this device; a gone account passes through accountGone first. Completes once the state
    /// is signed out, which it always reaches, whatever fails or hangs on the way.
    QCoro::Task<void> logout(SignOutSource source);
    /// The same for a user who has just deleted the account.
    QCoro::Task<void> finalizeAccountDeletion();

    /// The client signed out; `relayed` marks an event relayed from another instance of the client.
    void handleSignedOut(bool relayed);
    /// The session seen at start or at a sign-in, kept a short while in case the client drops it for no reason.
    void recordSession(const auth::Session &session);

    /// True when the client refreshed the session and holds one. A refresh the server refused signs the user out;
    /// a network failure keeps the session.
    QCoro::Task<bool> refreshSessionForUpload();
    /// Asks the server to delete the account; its answer, or its failure, goes to the caller unchanged.
    QCoro::Task<AccountDeletion> requestAccountDeletion();
    /// Withdraws a scheduled deletion; the state forgets the date. A failure goes to the caller.
    QCoro::Task<void> cancelAccountDeletion();

private:
    QCoro::Task<void> leave(QString reason, SignOutSource source);
    QCoro::Task<void> runServerCalls(std::optional<QString> accessToken, SignOutSource source);
    QCoro::Task<void> deletePushToken(std::optional<QString> accessToken);
    QCoro::Task<void> signOutQuietly(SignOutSource source);
    QCoro::Task<void> resurrect(QByteArray sessionJson);

    AuthFlowHost &m_host;
    AccountBoundaryFlow &m_boundary;
    DeviceWipe &m_wipe;
    AccountNeighboursSource m_neighbours;
    RecentSessionSnapshot m_snapshot;
    /// The client sign-out started last.
    std::optional<async::Future<void>> m_lastSignOut;
};

} // namespace tavoni
