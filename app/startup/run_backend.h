#pragma once

#include <functional>

namespace tavoni {

class ApiService;

namespace state {
class Container;
}

/// The backend client of the run that is live when a deferred call fires; throws while no run exists, so a call
/// made between runs fails like any request instead of reaching a disposed client.
ApiService &backendOf(const std::function<state::Container *()> &run);

} // namespace tavoni
