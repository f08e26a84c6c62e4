#include "app/views/dashboard/dashboard_actions.h"

namespace tavoni {

const state::ServiceProvider<DashboardActions> dashboardActionsProvider { QStringLiteral("dashboardActions"),
    state::Lifetime::KeepAlive,
    [](state::Ref &) { return new state::Service<DashboardActions>(std::make_unique<NoDashboardActions>()); } };

} // namespace tavoni
