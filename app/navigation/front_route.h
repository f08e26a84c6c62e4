#pragma once

class QQuickItem;

namespace tavoni {

namespace router {
class RoutePage;
}

/// The router page an item is part of: the `route` of the nearest item above it (itself included) that has one;
/// null outside every page.
router::RoutePage *routePageOf(const QQuickItem *item);

/// True when the page holding `item` is the top of its router and nothing (another page, a dialog) lies over it;
/// also true for an item outside every page. Null is not in front.
bool isFrontRoute(const QQuickItem *item);

} // namespace tavoni
