/*
 * Holds what a page was made from and announces changes of its state. Both setters store the new
 * value before signalling, so handlers read the new state, and stay silent when nothing changed.
 */
#include "platform/router/route_page.h"

#include "platform/router/router.h"

namespace tavoni::router {

RoutePage::RoutePage(
    Router *router, Route route, Location location, QVariantMap params, QVariant extra, bool covered, bool pushed)
    : QObject(router)
    , m_router(router)
    , m_route(std::move(route))
    , m_location(std::move(location))
    , m_params(std::move(params))
    , m_extra(std::move(extra))
    , m_covered(covered)
    , m_pushed(pushed)
{
}

void RoutePage::setBlocksPop(bool blocks)
{
    if (m_blocksPop == blocks)
        return;
    m_blocksPop = blocks;
    Q_EMIT blocksPopChanged();
}

bool RoutePage::setCurrent(bool current)
{
    if (m_current == current)
        return false;
    m_current = current;
    Q_EMIT currentChanged();
    return true;
}

} // namespace tavoni::router
