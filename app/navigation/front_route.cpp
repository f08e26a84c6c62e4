/*
 * Finds the router page around a Quick item by climbing its visual parents, and tells from that
 * page whether the item is in front.
 */
#include "app/navigation/front_route.h"

#include "platform/router/route_page.h"
#include "platform/router/router.h"

#include <QQuickItem>

namespace tavoni {

router::RoutePage *routePageOf(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        // An item without a `route` property, or with a null one, yields null here and the climb
        // goes on.
        if (auto *page = item->property("route").value<router::RoutePage *>())
            return page;
    }
    return nullptr;
}

bool isFrontRoute(const QQuickItem *item)
{
    if (!item)
        return false;
    const router::RoutePage *page = routePageOf(item);
    return !page || (page->isCurrent() && !page->isCovered());
}

} // namespace tavoni
