/*
 * Looks up the backend client anew at each call; the reference comes from that run's container and
 * must not be kept for a later one.
 */
#include "app/startup/run_backend.h"

#include "app/services/api/api_service.h"
#include "platform/state/container.h"

#include <stdexcept>

namespace tavoni {

ApiService &backendOf(const std::function<state::Container *()> &run)
{
    state::Container *container = run();
    if (!container)
        throw std::runtime_error("no backend client yet");
    return *container->read(apiServiceProvider);
}

} // namespace tavoni
