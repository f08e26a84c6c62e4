#pragma once

#include "platform/state/subscription.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tavoni::state {

class Container;
class ProviderBase;

namespace detail {

struct Slot;

/// One life of an instance, from its factory to its disposal. Refs share it, so a notifier that outlives its
/// disposal (it is deleted a turn later) finds it dead instead of touching a rebuilt slot.
struct Build
{
    QPointer<Container> container;
    Slot *slot = nullptr;
    QObject *instance = nullptr;
    quint64 serial = 0;
    bool alive = true;
    bool keepAlive = false;
    std::vector<std::function<void()>> disposeHooks;
    std::vector<Subscription> watched;
};

/// Someone holding a subscription: told when the instance is replaced, or a dependent slot to rebuild.
struct Holder
{
    std::function<void()> onReplaced;
    Slot *dependent = nullptr;
};

/// The place of one provider and key in a container. It outlives invalidations (its holders stay subscribed)
/// and goes once it has neither an instance nor a holder.
struct Slot
{
    const ProviderBase *provider = nullptr;
    QVariant key;
    std::shared_ptr<Build> build;
    std::map<quint64, Holder> holders;
    bool creating = false;
    bool checkQueued = false;
    bool invalidating = false;
};

} // namespace detail
} // namespace tavoni::state
