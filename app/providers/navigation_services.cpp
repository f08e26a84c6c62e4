#include "app/providers/navigation_services.h"
#include "app/providers/lecture_list_view.h"
#include "app/providers/navigation_state.h"
#include "app/services/installed_service.h"
#include "platform/state/container.h"

namespace tavoni {

ContainerNavigationServices::ContainerNavigationServices(state::Container *container)
    : m_container(container)
{
}

void ContainerNavigationServices::clearLectureSearch()
{
    if (m_container)
        m_container->read(lectureSearchProvider)->clear();
}

void ContainerNavigationServices::invalidateNavigationProvider()
{
    if (m_container)
        m_container->invalidate(navigationProvider);
}

void ContainerNavigationServices::invalidateSectionJumpProvider()
{
    if (m_container)
        m_container->invalidate(sectionJumpProvider);
}

const state::ServiceProvider<NavigationServices> navigationServicesProvider { QStringLiteral("navigationServices"),
    state::Lifetime::KeepAlive, requireInstalled<NavigationServices>("the navigation services") };

} // namespace tavoni
