#pragma once

#include "app/providers/navigation_services.h"

#include <QPointer>

namespace tavoni {

namespace state {
class Container;
}

/// The navigation services with the dashboard's search in place; the rest are answered by `rest` until their
/// screens exist.
class DashboardNavigationServices final : public NavigationServices
{
public:
    DashboardNavigationServices(NavigationServices &rest, state::Container *container);

    void clearLectureSearch() override;
    void invalidateNavigationProvider() override { m_rest.invalidateNavigationProvider(); }
    void invalidateSectionJumpProvider() override { m_rest.invalidateSectionJumpProvider(); }

private:
    NavigationServices &m_rest;
    // Read at each call: the search text is the container's and may be made anew.
    QPointer<state::Container> m_container;
};

} // namespace tavoni
