#pragma once

#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

/// Passes of per-account upload work, one at a time for the whole queue, owners served in the order they were
/// queued. An owner queued again while its own pass runs gets one more pass after it; an owner queued several times
/// while it waits gets one pass. UI thread only.
class UploadOwnerQueue
{
public:
    /// One pass for an owner; its failure is logged and never stops the passes after it.
    using Work = std::function<QCoro::Task<void>(QString ownerUserId)>;

    /// `tag` begins the log line of a failed pass ("[UploadAttemptRecovery] ").
    UploadOwnerQueue(Work work, QString tag);

    /// Queues a pass for the owner and starts the drain when none runs.
    void schedule(const QString &ownerUserId);
    /// Queues a pass for the owner, then completes once the queue is idle.
    QCoro::Task<void> request(QString ownerUserId);
    /// Completes once no drain runs, also when a new one started while it waited.
    QCoro::Task<void> waitForRunner();
    /// The drain in progress, or none while the queue is idle.
    std::optional<async::Future<void>> runner() const;
    /// Drops the owner's queued pass; a pass already running goes on (it checks the account itself).
    void forget(const QString &ownerUserId);
    /// The owners waiting for a pass, in the order they will be served.
    QStringList pending() const;

private:
    struct State;
    static QCoro::Task<void> drain(std::shared_ptr<State> state, async::Promise<void> finished);
    static void start(const std::shared_ptr<State> &state);

    std::shared_ptr<State> m_state;
};

} // namespace tavoni
