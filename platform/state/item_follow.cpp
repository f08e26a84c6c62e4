/*
 * Wraps containerServing with a tagged log line on null; the null is still returned, so callers
 * must check it.
 */
#include "platform/state/item_follow.h"

#include "platform/log/log.h"
#include "platform/state/provider_handle.h"

namespace tavoni::state {

Container *runServingItem(const QObject *item, const QString &tag)
{
    Container *run = containerServing(item);
    if (!run)
        log::write(tag + QStringLiteral("no run serves this item"));
    return run;
}

} // namespace tavoni::state
