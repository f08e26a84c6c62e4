#pragma once

#include "platform/async/future.h"
#include "platform/async/serial_chain.h"

#include <QString>

#include <functional>

namespace tavoni {

/// Everything done to one credential store key, one operation after the other. Held by the one storage object of
/// that key the run makes.
///
/// Two chains: `run` for the operations on the stored value, `mark` for the writes of the removal marker. Each
/// operation starts when the one before it on its chain has finished, whether that succeeded or failed; its own
/// result or failure goes to its caller only. The generation is raised by every write and removal, so an operation
/// can tell whether a newer one was asked for after it.
class SessionOperations
{
public:
    template<typename T> using Operation = std::function<QCoro::Task<T>()>;

    template<typename T> async::Future<T> run(Operation<T> operation) { return enqueue(m_runs, std::move(operation)); }
    template<typename T> async::Future<T> mark(Operation<T> operation)
    {
        return enqueue(m_marks, std::move(operation));
    }
    /// Completes once every marker write queued so far has finished.
    async::Future<void> marksSettled() const { return m_marks.idle(); }

    qint64 generation() const { return m_generation; }
    /// Raises the generation and returns the new value.
    qint64 raiseGeneration() { return ++m_generation; }

private:
    template<typename T> static async::Future<T> enqueue(async::SerialChain &chain, Operation<T> operation)
    {
        async::Promise<T> result;
        // The step itself never fails (settle hands the failure to the caller), so the chain moves on either way.
        chain.enqueue([operation = std::move(operation),
                          result]() -> QCoro::Task<void> { co_await async::detail::settle<T>(operation(), result); },
            QStringLiteral("[SecureSession] "));
        return result.future();
    }

    async::SerialChain m_runs;
    async::SerialChain m_marks;
    qint64 m_generation = 0;
};

} // namespace tavoni
