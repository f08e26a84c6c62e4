#pragma once

namespace tavoni {

namespace state {
class Overrides;
}

/// Installs the run's navigation services: the dashboard's search and the navigation state, in the run's container.
void installNavigationServices(state::Overrides &overrides);

} // namespace tavoni
