#pragma once

#include "platform/async/future.h"

#include <functional>
#include <memory>

namespace tavoni::async {

/// Admits one run of some work at a time and folds every request made during a run into exactly one more run
/// after it, whether the run in progress succeeds or fails. UI thread only.
class SingleRunner
{
public:
    using Run = std::function<QCoro::Task<void>()>;

    explicit SingleRunner(Run run);

    /// The future of the run that serves this request: while idle, a run that starts now; while running, the one
    /// more run after the current one (every request made during one run shares it). It completes when that run
    /// ends and fails with that run's failure; a failed run never drops the requests made during it.
    Future<void> request();
    bool isRunning() const;

private:
    struct State;
    static QCoro::Task<void> runWhileAsked(std::shared_ptr<State> state, Promise<void> served);
    std::shared_ptr<State> m_state;
};

} // namespace tavoni::async
