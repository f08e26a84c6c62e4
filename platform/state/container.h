#pragma once

#include "platform/state/family.h"
#include "platform/state/overrides.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"
#include "platform/state/subscription.h"

#include <QObject>

#include <memory>
#include <unordered_map>
#include <vector>

namespace tavoni::state {

namespace detail {
struct Build;
struct Slot;
} // namespace detail

/// Holds the notifiers of one run (tests make their own).
///
/// Lifetime: an instance is built on its first read or listen, one per provider (per key for a family), and
/// belongs to the container. A keep-alive instance lives until it is invalidated or the container goes; the
/// container disposes what is left newest first, so a notifier goes before the ones it watched.
///
/// Auto-dispose: when the last listener of an auto-dispose instance leaves (a Subscription, a QML
/// ProviderHandle, or a notifier that watched it), it is disposed on a later turn of the event loop, and only if
/// nobody listens by then: a listener that leaves and one that comes in the same turn share the instance. An
/// instance only read, never listened to, goes the same way. `Ref::keepAlive` exempts the current instance.
///
/// Dispose: the instance's `Ref::onDispose` hooks run at once and its own watches are released; the QObject is
/// deleted on a later turn, so an instance may dispose itself from inside its own method.
///
/// Invalidate: disposes the current instance now; the next read builds a fresh one. Instances that watched it
/// are invalidated first, then every listener is told through its `onReplaced` so it can rebind.
///
/// Overrides: a container built with Overrides builds the overridden providers with the given factories.
///
/// Threads: the UI thread only (the container's own thread); any other thread is a fatal error.
class Container : public QObject
{
    Q_OBJECT

public:
    explicit Container(Overrides overrides = {}, QObject *parent = nullptr);
    ~Container() override;

    template<class N> N *read(const Provider<N> &provider) { return static_cast<N *>(readAny(provider, QVariant())); }
    template<class N, class K> N *read(const Family<N, K> &family, const std::type_identity_t<K> &key)
    {
        return static_cast<N *>(readAny(family, Family<N, K>::wrap(key)));
    }

    /// Subscribes; `onReplaced` runs after the instance was invalidated (read the listener again).
    template<class N> Listener<N> listen(const Provider<N> &provider, std::function<void()> onReplaced = {})
    {
        return Listener<N>(listenAny(provider, QVariant(), std::move(onReplaced)));
    }
    template<class N, class K>
    Listener<N> listen(
        const Family<N, K> &family, const std::type_identity_t<K> &key, std::function<void()> onReplaced = {})
    {
        return Listener<N>(listenAny(family, Family<N, K>::wrap(key), std::move(onReplaced)));
    }

    template<class N> void invalidate(const Provider<N> &provider) { invalidateAny(provider, QVariant()); }
    template<class N, class K> void invalidate(const Family<N, K> &family, const std::type_identity_t<K> &key)
    {
        invalidateAny(family, Family<N, K>::wrap(key));
    }

    /// The instance built now, or null; never builds one. For work that only concerns an instance someone made.
    template<class N> N *existing(const Provider<N> &provider) const
    {
        return static_cast<N *>(existingAny(provider, QVariant()));
    }
    /// Invalidates every instance of the family built now.
    template<class N, class K> void invalidateEvery(const Family<N, K> &family) { invalidateEveryAny(family); }

    /// The untyped forms, for the QML handle; `key` must have passed `ProviderBase::adoptKey`.
    QObject *readAny(const ProviderBase &provider, const QVariant &key);
    Subscription listenAny(const ProviderBase &provider, const QVariant &key, std::function<void()> onReplaced);
    void invalidateAny(const ProviderBase &provider, const QVariant &key);
    QObject *existingAny(const ProviderBase &provider, const QVariant &key) const;
    void invalidateEveryAny(const ProviderBase &provider);

private:
    friend class Ref;
    friend class Subscription;

    detail::Slot *slotFor(const ProviderBase &provider, const QVariant &key);
    detail::Slot *findSlot(const ProviderBase &provider, const QVariant &key) const;
    QObject *instanceOf(detail::Slot *slot);
    QObject *watchFrom(detail::Build &watcher, const ProviderBase &provider, const QVariant &key);
    Subscription subscribe(detail::Slot *slot, std::function<void()> onReplaced, detail::Slot *dependent);
    void release(detail::Slot *slot, quint64 id);
    void invalidateSlot(detail::Slot *slot);
    void tellListeners();
    void disposeBuild(detail::Slot *slot);
    void queueCheck(detail::Slot *slot);
    void check(detail::Slot *slot);
    void assertOwnThread() const;

    std::unordered_map<const ProviderBase *, ProviderBase::Factory> m_overrides;
    std::unordered_map<const ProviderBase *, std::vector<std::unique_ptr<detail::Slot>>> m_slots;
    quint64 m_nextId = 1;
    bool m_closing = false;
    /// Nesting of invalidations under way, and the listeners to tell once the outermost has disposed everything.
    int m_invalidating = 0;
    std::vector<std::pair<detail::Slot *, quint64>> m_notices;
};

} // namespace tavoni::state
