#pragma once

#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <functional>
#include <memory>

namespace tavoni::state {

class Container;

namespace detail {
struct Build;
}

/// What a factory gets: the notifier's way back into its container. Copy it into the notifier; it stays valid
/// after the container or the instance went, and then does nothing (`alive()` is false).
class Ref
{
public:
    /// The notifier of another provider; when that one is invalidated, this one is invalidated too.
    /// Watching also counts as listening, so an auto-dispose dependency lives as long as this instance.
    template<class N> N *watch(const Provider<N> &provider) { return static_cast<N *>(watchAny(provider, QVariant())); }
    template<class N, class K> N *watch(const Family<N, K> &family, const std::type_identity_t<K> &key)
    {
        return static_cast<N *>(watchAny(family, Family<N, K>::wrap(key)));
    }

    /// Runs `hook` when this instance is disposed (at once if it already was). Hooks run in the order given.
    void onDispose(std::function<void()> hook);
    /// Keeps an auto-dispose instance after its last listener left, until it is invalidated.
    void keepAlive();
    /// Disposes this instance; the next read builds a fresh one and listeners are told.
    void invalidateSelf();
    /// False once this instance was disposed (invalidated, auto-disposed or its container gone).
    bool alive() const;
    /// The container, or nullptr once it went.
    Container *container() const;

private:
    friend class Container;
    explicit Ref(std::shared_ptr<detail::Build> build);
    QObject *watchAny(const ProviderBase &provider, const QVariant &key);

    std::shared_ptr<detail::Build> m_build;
};

} // namespace tavoni::state
