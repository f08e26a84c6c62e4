#pragma once

#include "platform/state/service.h"

namespace tavoni {

/// The dashboard's navigation state as the sign-in state resets it. Until the dashboard lands, the stand-ins of
/// the composition root answer as a dashboard with nothing to reset; tests hand recording fakes.
class NavigationServices
{
public:
    virtual ~NavigationServices() = default;

    /// Empties the dashboard's search text.
    virtual void clearLectureSearch() = 0;
    /// Drops the navigation state; it is made anew on the next read.
    virtual void invalidateNavigationProvider() = 0;
    /// Drops a pending jump to a section of the notes.
    virtual void invalidateSectionJumpProvider() = 0;
};

/// The run's navigation services; the composition root installs them (reading them from a container without them
/// throws).
extern const state::ServiceProvider<NavigationServices> navigationServicesProvider;

} // namespace tavoni
