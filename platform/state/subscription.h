#pragma once

#include <QObject>
#include <QPointer>

namespace tavoni::state {

class Container;

namespace detail {
struct Slot;
}

/// A listener of one provider (and key): while any subscription of it exists, an auto-dispose instance stays.
/// Move-only; letting it go is the unsubscribe. It follows invalidation: `instance()` always gives the current
/// instance, building a fresh one after the old was invalidated.
class Subscription
{
public:
    Subscription() = default;
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription();

    /// The current instance, built when there is none; nullptr for an empty subscription or a container gone.
    QObject *instance() const;
    explicit operator bool() const;
    /// Invalidates the instance this subscription follows (see Container::invalidate).
    void invalidate();
    /// Unsubscribes now.
    void reset();

private:
    friend class Container;
    Subscription(Container *container, detail::Slot *slot, quint64 id);

    QPointer<Container> m_container;
    detail::Slot *m_slot = nullptr;
    quint64 m_id = 0;
};

/// A subscription that knows its notifier type.
template<class N> class Listener : public Subscription
{
public:
    Listener() = default;
    explicit Listener(Subscription &&subscription)
        : Subscription(std::move(subscription))
    {
    }

    N *get() const { return static_cast<N *>(instance()); }
    N *operator->() const { return get(); }
};

} // namespace tavoni::state
