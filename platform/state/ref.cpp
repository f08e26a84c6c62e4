/*
 * Forwards a notifier's requests to its container through the shared Build, whose alive flag and
 * container pointer decide whether a call still acts.
 */
#include "platform/state/ref.h"

#include "platform/state/container.h"
#include "platform/state/slot.h"

namespace tavoni::state {

Ref::Ref(std::shared_ptr<detail::Build> build)
    : m_build(std::move(build))
{
}

QObject *Ref::watchAny(const ProviderBase &provider, const QVariant &key)
{
    Container *container = m_build->container;
    if (!container)
        return nullptr;
    // A dead build would hold its dependency forever, since nothing disposes it again.
    if (!m_build->alive)
        return container->readAny(provider, key);
    return container->watchFrom(*m_build, provider, key);
}

void Ref::onDispose(std::function<void()> hook)
{
    if (m_build->alive)
        m_build->disposeHooks.push_back(std::move(hook));
    else
        hook();
}

void Ref::keepAlive()
{
    // Set on this build alone, so the instance built after an invalidation starts without it.
    m_build->keepAlive = true;
}

void Ref::invalidateSelf()
{
    // A disposed build's slot may already hold a newer build or be gone, so it must not be used.
    if (alive())
        m_build->container->invalidateSlot(m_build->slot);
}

bool Ref::alive() const
{
    return m_build->alive && m_build->container;
}

Container *Ref::container() const
{
    return m_build->container;
}

} // namespace tavoni::state
