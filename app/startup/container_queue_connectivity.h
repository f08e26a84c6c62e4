#pragma once

#include "app/services/library/offline_edit_queue.h"

#include <QMetaObject>

#include <functional>

namespace tavoni {

namespace state {
class Container;
}

/// The offline edit queue's view of the links: the run's offline state, read from the container the start-up made
/// (none before it exists: then the links cannot be told).
class ContainerQueueConnectivity final : public QueueConnectivity
{
public:
    explicit ContainerQueueConnectivity(std::function<state::Container *()> container);
    ~ContainerQueueConnectivity() override;

    bool isOffline() override;
    void watchChanges(std::function<void()> onChange) override;

private:
    std::function<state::Container *()> m_container;
    QMetaObject::Connection m_watch;
};

} // namespace tavoni
