/*
 * Runs upload stops one after another through a shared slot that holds the newest one. A new stop
 * takes the slot's old content as its predecessor, waits for it up to a limit, then stops the
 * uploads itself and reports both outcomes as one. A second coroutine empties the slot when that
 * stop has ended.
 */
#include "app/providers/upload_quiesce_chain.h"

#include "app/services/upload/upload_services.h"
#include "platform/async/delay.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

QCoro::Task<bool> quiesceAfter(
    std::optional<async::Future<bool>> previous, UploadServices *uploads, std::optional<QString> leavingUserId)
{
    bool previousStopped = true;
    if (previous) {
        try {
            QCoro::Task<bool> capped = async::withTimeout(*previous, UploadQuiesceChain::previousWaitLimit);
            previousStopped = co_await std::move(capped);
        } catch (...) {
            // The stop before still runs: its account's uploads may still be writing.
            previousStopped = false;
        }
    }
    try {
        QCoro::Task<void> stop = uploads->quiesce(std::move(leavingUserId));
        co_await std::move(stop);
    } catch (...) {
        log::write(QStringLiteral("[auth] 업로드 정지 실패: ") + async::describeFailure(std::current_exception()));
        co_return false;
    }
    // A false travels down the chain: if stop A failed, B queued behind it returns false even when
    // its own stop succeeded, and so does C behind B.
    co_return previousStopped;
}

// Holds the slot weakly, so this waiting coroutine does not keep it alive once the chain is gone.
QCoro::Task<void> emptyWhenDone(std::weak_ptr<std::optional<async::Future<bool>>> slot, async::Future<bool> stop)
{
    co_await stop;
    const auto held = slot.lock();
    // A later call may have put its own stop into the slot during the wait; the comparison keeps
    // that newer one in place.
    if (held && *held == stop)
        held->reset();
}

} // namespace

async::Future<bool> UploadQuiesceChain::quiesce(UploadServices &uploads, std::optional<QString> leavingUserId)
{
    std::optional<async::Future<bool>> previous = *m_slot;
    async::Future<bool> stop = async::toFuture(quiesceAfter(std::move(previous), &uploads, std::move(leavingUserId)));
    *m_slot = stop;
    async::spawn(emptyWhenDone(m_slot, stop), QStringLiteral("[auth] "));
    return stop;
}

} // namespace tavoni
