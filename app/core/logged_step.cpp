/*
 * Runs an asynchronous step and turns its failure into a log line and a false result.
 */
#include "app/core/logged_step.h"

#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

QString currentFailureText()
{
    return async::describeFailure(std::current_exception());
}

// Both parameters are taken by value, so the text and the closure with its captures live as long
// as the coroutine.
QCoro::Task<bool> loggedStep(QString failureLead, std::function<QCoro::Task<void>()> work)
{
    try {
        QCoro::Task<void> running = work();
        co_await std::move(running);
        co_return true;
    } catch (...) {
        log::write(failureLead + currentFailureText());
        co_return false;
    }
}

} // namespace tavoni
