/*
 * Answers the queue's question about being offline from the container's offline state, and passes
 * on its changes. The container is asked for anew at each call, since it may not exist yet when
 * this object is made.
 */
#include "app/startup/container_queue_connectivity.h"

#include "app/shell/connectivity_providers.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"

#include <stdexcept>

namespace tavoni {

ContainerQueueConnectivity::ContainerQueueConnectivity(std::function<state::Container *()> container)
    : m_container(std::move(container))
{
}

ContainerQueueConnectivity::~ContainerQueueConnectivity()
{
    // This class is not a QObject, so Qt would not end the connection along with it.
    QObject::disconnect(m_watch);
}

bool ContainerQueueConnectivity::isOffline()
{
    state::Container *container = m_container();
    // Without a container neither true nor false would be honest, so the caller gets an exception
    // instead.
    if (!container)
        throw std::runtime_error("no connectivity state yet");
    return container->read(isOfflineProvider)->offline();
}

void ContainerQueueConnectivity::watchChanges(std::function<void()> onChange)
{
    // The old watch goes first, so a second call replaces it and an empty `onChange` just stops
    // watching. A call made before the container exists also leaves no watch.
    QObject::disconnect(m_watch);
    m_watch = {};
    state::Container *container = m_container();
    if (!onChange || !container)
        return;
    IsOfflineNotifier *offline = container->read(isOfflineProvider);
    // The notifier is its own context object, so the connection ends with it.
    m_watch = QObject::connect(offline, &IsOfflineNotifier::offlineChanged, offline,
        async::guarded(QStringLiteral("[offline-queue] "), std::move(onChange)));
}

} // namespace tavoni
