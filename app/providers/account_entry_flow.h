#pragma once

#include "app/providers/account_neighbours.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

namespace tavoni {

class AuthFlowHost;
class UploadDiagnosticReplayGate;

/// What follows once an account is let in: the screens reload after local data was wiped or replaced, the stored
/// upload diagnostics are replayed once for the user, and the account's background services start. Every step is
/// best effort. Owned by the sign-in notifier.
///
/// A QObject only so that a flow that waits can tell whether it is still there.
class AccountEntryFlow final : public QObject
{
public:
    /// `neighbours` is asked only when a step runs; `replayGate` must outlive the flow.
    AccountEntryFlow(AuthFlowHost &host, AccountNeighboursSource neighbours, UploadDiagnosticReplayGate &replayGate);

    /// Drops the folder, chat, quiz, audio and navigation state and the lecture and folder caches; a failure ends
    /// the step and is logged after `failureLead`.
    void dropAccountMemory(const QString &failureLead);
    /// Local data was wiped or replaced: drops what the screens hold, installs the sample lecture again and
    /// announces the change.
    QCoro::Task<void> afterLocalWipe(QString reason);
    /// Installs the sample lecture again, then announces the change whether that worked or not.
    QCoro::Task<void> reinstallSampleAfterWipe(QString reason = QStringLiteral("sampleReinstalled"));
    /// `reinstallSampleAfterWipe` when the sample's row is gone: the account signed out earlier in this run, and
    /// the wipe of its sign-out took the row with the other lectures.
    QCoro::Task<void> reinstallSampleIfMissing();
    /// Everything that watches the refresh epoch reloads.
    void announceLocalDataChanged(const QString &reason);

    /// Replays the upload diagnostics for `userId`, then starts the account's services, while `userId` is still
    /// the one signed in.
    QCoro::Task<void> enter(QString userId);

private:
    bool stillSignedIn(const QString &userId) const;
    QCoro::Task<void> replayUploadDiagnostics(QString userId);
    QCoro::Task<void> startPostLoginServices(QString userId);

    AuthFlowHost &m_host;
    AccountNeighboursSource m_neighbours;
    UploadDiagnosticReplayGate &m_replayGate;
};

} // namespace tavoni
