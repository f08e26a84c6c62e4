/*
 * Shows all chats by one of two paths, a dashboard pane or a pushed page, as the window width
 * decides.
 */
#include "app/views/chat/lists/open_all_chats.h"

#include "app/core/responsive.h"
#include "app/providers/layout/pane_notifiers.h"
#include "platform/router/router.h"
#include "platform/state/container.h"

namespace tavoni {

void openAllChats(state::Container &container, router::Router &router, qreal windowWidth)
{
    if (isTablet(windowWidth)) {
        // The pane is chosen before the router moves to the dashboard.
        container.read(dashboardPaneProvider)->open(DashboardPane::allChats);
        router.go(QStringLiteral("/dashboard"));
        return;
    }
    router.pushPage(QStringLiteral("/chats"));
}

} // namespace tavoni
