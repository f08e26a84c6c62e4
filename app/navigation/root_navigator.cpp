#include "app/navigation/root_navigator.h"

#include <QPointer>

namespace tavoni {

namespace {

QPointer<router::Router> &current()
{
    static QPointer<router::Router> router;
    return router;
}

} // namespace

router::Router *RootNavigator::router()
{
    return current();
}

bool RootNavigator::isMounted()
{
    return current() && current()->viewAttached();
}

void RootNavigator::set(router::Router *router)
{
    current() = router;
}

} // namespace tavoni
