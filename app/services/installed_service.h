#pragma once

#include "platform/state/service.h"

#include <stdexcept>
#include <string>

namespace tavoni {

/// The factory of a service provider whose service the composition root installs (tests install fakes): reading
/// it from a container that was not given one is a wiring fault, not a machine without that service.
template<class T> typename state::ServiceProvider<T>::Create requireInstalled(const char *what)
{
    return [what](state::Ref &) -> state::Service<T> * {
        throw std::logic_error(std::string(what) + " is not installed in this container");
    };
}

} // namespace tavoni
