/*
 * Clears the lecture search through the container's current search state, and does nothing when
 * the container is null or already destroyed.
 */
#include "app/startup/dashboard_navigation_services.h"

#include "app/providers/lecture_list_view.h"
#include "platform/state/container.h"

namespace tavoni {

DashboardNavigationServices::DashboardNavigationServices(NavigationServices &rest, state::Container *container)
    : m_rest(rest)
    , m_container(container)
{
}

void DashboardNavigationServices::clearLectureSearch()
{
    if (m_container)
        m_container->read(lectureSearchProvider)->clear();
}

} // namespace tavoni
