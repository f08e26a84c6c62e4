#pragma once

#include "app/providers/account_neighbours.h"
#include "app/services/session/sign_out_intent.h"
#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

class UploadDiagnosticReplayGate;
class UploadQuiesceChain;

/// The boundary an account leaves through (sign-out, deletion, switch): everything started for it turns stale at
/// once, its background work stops, and afterwards the screens' memory of it is dropped. Every step starts at
/// once and finishes in the background; a failing step is logged with its label and stops nothing.
class AccountBoundaryFlow
{
public:
    /// `neighbours` is asked only when a boundary runs; `quiesces` and `replayGate` must outlive the flow.
    AccountBoundaryFlow(AccountNeighboursSource neighbours, UploadQuiesceChain &quiesces,
        UploadDiagnosticReplayGate *replayGate = nullptr);

    /// Makes every account stamp taken so far stale, also for the same account signing in again. The first step of
    /// every boundary, and taken alone at every turn to signed out, however it came.
    void openBoundary();

    /// Opens the boundary for `leavingUserId` and stops its background work; `source` decides whether shared files
    /// waiting to be imported go. The result tells whether its uploads are known to have stopped.
    async::Future<bool> begin(
        const QString &reason, std::optional<QString> leavingUserId, std::optional<SignOutSource> source);

    /// Drops what the screens' providers and caches hold of the account that left, and lets the next sign-in
    /// replay the upload diagnostics again.
    void clearInMemoryState();

    /// Starts `step` without waiting for it; a failure, at once or later, is logged under `label`.
    static void runStep(const QString &label, const std::function<void()> &step);
    static void runStep(const QString &label, QCoro::Task<void> step);

private:
    AccountNeighboursSource m_neighbours;
    UploadQuiesceChain &m_quiesces;
    UploadDiagnosticReplayGate *m_replayGate;
};

} // namespace tavoni
