#pragma once

#include <functional>

namespace tavoni::async {

/// Runs `work` on a later turn of the UI event loop, never inside the caller's own call. Completions of futures go
/// through here, so code that completes a future never finds its awaiters running under its feet.
void postToNextTurn(std::function<void()> work);

/// Runs every turn posted through `postToNextTurn` until none is left, including those posted meanwhile.
/// For test drivers that move time by hand; the real event loop does this by itself.
void runPostedTurns();

/// A fatal error when called from a thread other than the one that runs the event loop: work completed or posted
/// from a worker would resume awaiting coroutines on that worker, racing the UI thread. `what` names the call.
void assertLoopThread(const char *what);

} // namespace tavoni::async
