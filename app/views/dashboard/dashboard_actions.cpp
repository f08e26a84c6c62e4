/*
 * Registers a kept-alive DashboardActions service whose factory builds a DashboardLectureFlows on
 * the container of the given Ref and hands its ownership to the service.
 */
#include "app/views/dashboard/dashboard_actions.h"

#include "app/views/dashboard/dashboard_lecture_flows.h"
#include "platform/state/container.h"
#include "platform/state/ref.h"

namespace tavoni {

const state::ServiceProvider<DashboardActions> dashboardActionsProvider { QStringLiteral("dashboardActions"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<DashboardActions>(std::make_unique<DashboardLectureFlows>(ref.container()));
    } };

} // namespace tavoni
