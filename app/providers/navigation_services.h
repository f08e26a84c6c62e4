#pragma once

#include "platform/state/service.h"

#include <QPointer>

namespace tavoni {

/// The dashboard's navigation state as the sign-in state resets it; tests hand recording fakes.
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

namespace state {
class Container;
}

/// The search text, view state and section jumps of `container`, reached at each call since the container may make
/// them anew.
class ContainerNavigationServices final : public NavigationServices
{
public:
    explicit ContainerNavigationServices(state::Container *container);

    void clearLectureSearch() override;
    void invalidateNavigationProvider() override;
    void invalidateSectionJumpProvider() override;

private:
    QPointer<state::Container> m_container;
};

/// The run's navigation services; the composition root installs them (reading them from a container without them
/// throws).
extern const state::ServiceProvider<NavigationServices> navigationServicesProvider;

} // namespace tavoni
