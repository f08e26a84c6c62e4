#pragma once

#include "platform/async/future.h"

#include <QString>

#include <functional>

namespace tavoni::async {

/// Work of one owner that must not overlap: each step starts when the previous one has finished. A step that fails
/// is reported to the error sink and never holds up the steps after it. UI thread only.
class SerialChain
{
public:
    using Step = std::function<QCoro::Task<void>()>;

    SerialChain();

    /// Queues `step` after every step queued before. Its failure is reported as `failureTag` + its message.
    /// The returned future completes when the step has finished, and never fails.
    Future<void> enqueue(Step step, const QString &failureTag);
    /// Completes when every step queued so far has finished.
    Future<void> idle() const { return m_tail; }

private:
    Future<void> m_tail;
};

} // namespace tavoni::async
