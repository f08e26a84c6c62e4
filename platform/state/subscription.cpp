/*
 * Ties one holder entry, known by slot and id, to a movable handle: a move hands the entry over,
 * and reset or destruction releases it.
 */
#include "platform/state/subscription.h"

#include "platform/state/container.h"

namespace tavoni::state {

Subscription::Subscription(Container *container, detail::Slot *slot, quint64 id)
    : m_container(container)
    , m_slot(slot)
    , m_id(id)
{
}

Subscription::Subscription(Subscription &&other) noexcept
    : m_container(std::exchange(other.m_container, nullptr))
    , m_slot(std::exchange(other.m_slot, nullptr))
    , m_id(std::exchange(other.m_id, 0))
{
}

Subscription &Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // Releases the entry held so far; overwriting the fields first would leave it registered.
        reset();
        m_container = std::exchange(other.m_container, nullptr);
        m_slot = std::exchange(other.m_slot, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

Subscription::~Subscription()
{
    reset();
}

Subscription::operator bool() const
{
    // The container owns the slot, so the raw pointer is usable only while the QPointer is set.
    return m_slot && m_container;
}

QObject *Subscription::instance() const
{
    return *this ? m_container->instanceOf(m_slot) : nullptr;
}

void Subscription::invalidate()
{
    if (*this)
        m_container->invalidateSlot(m_slot);
}

void Subscription::reset()
{
    if (*this)
        m_container->release(m_slot, m_id);
    // Cleared so that a later reset, such as the destructor's, releases nothing twice.
    m_container = nullptr;
    m_slot = nullptr;
    m_id = 0;
}

} // namespace tavoni::state
