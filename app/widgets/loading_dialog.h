#pragma once

#include "platform/async/delay.h"
#include "platform/async/future.h"
#include "platform/async/spawn.h"

#include <QPointer>

#include <functional>
#include <optional>

class QObject;
class QQuickItem;

namespace tavoni {

/// Follow-up work that must run once the task really succeeded, even when its caller already stopped waiting.
struct AfterCommittedStage
{
    std::function<async::Future<void>()> callback;
    async::Micros limit;
};

namespace detail {

// The spinner dialog of one run, over the window of its context. Closing it closes this dialog only, never
// whatever surface lies on top by then.
class LoadingDialog
{
public:
    explicit LoadingDialog(QQuickItem *context);
    ~LoadingDialog() { close(); }
    LoadingDialog(const LoadingDialog &) = delete;
    LoadingDialog &operator=(const LoadingDialog &) = delete;

    void close();

private:
    QPointer<QObject> m_surface;
};

// Runs the stage within its limit; its failure or timeout is logged and goes no further.
QCoro::Task<void> runAfterCommitted(AfterCommittedStage stage);

// Starts `task`; a throw while starting it fails the returned future instead of escaping.
template<typename T> async::Future<T> startTask(const std::function<async::Future<T>()> &task)
{
    try {
        return task();
    } catch (...) {
        return async::Future<T>::failed(std::current_exception());
    }
}

template<typename T> QCoro::Task<void> afterSuccess(async::Future<T> work, AfterCommittedStage stage)
{
    try {
        co_await work;
    } catch (...) {
        // A failed task commits nothing; its caller hears the failure.
        co_return;
    }
    QCoro::Task<void> followUp = runAfterCommitted(std::move(stage));
    co_await std::move(followUp);
}

template<typename T>
QCoro::Task<T> runBehindDialog(QQuickItem *context, std::function<async::Future<T>()> task, async::Micros limit,
    std::optional<AfterCommittedStage> afterCommitted)
{
    LoadingDialog dialog(context);
    const async::Future<T> work = startTask(task);
    // Attached to the task itself, not to the time-limited wait: a success after the limit still commits.
    if (afterCommitted)
        async::spawn(afterSuccess(work, std::move(*afterCommitted)), QStringLiteral("[LoadingDialog] "));
    try {
        QCoro::Task<T> waiting = async::withTimeout(work, limit);
        if constexpr (std::is_void_v<T>) {
            co_await std::move(waiting);
            dialog.close();
        } else {
            T value = co_await std::move(waiting);
            dialog.close();
            co_return value;
        }
    } catch (...) {
        dialog.close();
        throw;
    }
}

} // namespace detail

/// Runs `task` behind a modal spinner that nothing but the run closes, for at most `limit`. Completes with the
/// task's value or failure, or with async::TimeoutError when the limit passes first; the dialog is gone in every
/// case. The task itself is not stopped by the limit. With `afterCommitted`, the stage runs once the task succeeds,
/// also after the caller already got the timeout; its failures are only logged.
template<typename T>
async::Future<T> runWithLoadingDialog(QQuickItem *context, std::function<async::Future<T>()> task, async::Micros limit,
    std::optional<AfterCommittedStage> afterCommitted = std::nullopt)
{
    return async::toFuture(detail::runBehindDialog<T>(context, std::move(task), limit, std::move(afterCommitted)));
}

} // namespace tavoni
