#pragma once

#include "platform/async/future.h"

#include <functional>
#include <memory>

namespace tavoni::async {

/// Admits one run of some work at a time and folds every request made during a run into exactly one more run
/// after it. UI thread only.
class SingleRunner
{
public:
    using Run = std::function<QCoro::Task<void>()>;

    explicit SingleRunner(Run run);

    /// While idle: starts running and returns a future that completes when the runs end, or fails with the failure
    /// of a run (which ends the runs; the next request starts afresh). While running: asks for one more run after
    /// the current one and returns a completed future at once.
    Future<void> request();
    bool isRunning() const;

private:
    struct State;
    static QCoro::Task<void> runWhileAsked(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

} // namespace tavoni::async
