#pragma once

#include <qcoro/qcorotask.h>

namespace tavoni {

namespace state {
class Container;
}

// What the start-up asks of subsystems that arrive later and have no folder of their own yet; the interfaces of
// the others live beside their subsystem. Tests hand recording fakes.

/// Desktop notifications on finished lectures.
class DesktopNotificationsStartup
{
public:
    virtual ~DesktopNotificationsStartup() = default;
    virtual QCoro::Task<void> initialize(state::Container &container) = 0;
};

} // namespace tavoni
