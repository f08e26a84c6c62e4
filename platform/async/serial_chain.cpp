#include "platform/async/serial_chain.h"

#include "platform/async/spawn.h"

namespace tavoni::async {

namespace {

// Holds only what it was given, so the chain object may go while its steps still run.
QCoro::Task<void> runAfter(Future<void> previous, SerialChain::Step step, QString failureTag)
{
    co_await previous; // never fails: every step's failure is caught below
    try {
        co_await step();
    } catch (...) {
        reportError(failureTag, describeFailure(std::current_exception()));
    }
}

} // namespace

SerialChain::SerialChain()
    : m_tail(Future<void>::ready())
{
}

Future<void> SerialChain::enqueue(Step step, const QString &failureTag)
{
    m_tail = toFuture(runAfter(m_tail, std::move(step), failureTag));
    return m_tail;
}

} // namespace tavoni::async
