#pragma once

#include <functional>

namespace tavoni::async {

/// Runs `work` on a later turn of the UI event loop, never inside the caller's own call. Completions of futures go
/// through here, so code that completes a future never finds its awaiters running under its feet.
void postToNextTurn(std::function<void()> work);

/// Runs every turn posted through `postToNextTurn` until none is left, including those posted meanwhile.
/// For test drivers that move time by hand; the real event loop does this by itself.
void runPostedTurns();

} // namespace tavoni::async
