#pragma once

#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <stdexcept>
#include <unordered_map>

namespace tavoni::state {

/// Factories that replace providers' own in one container: the services of a composition and fakes in tests.
/// `Container c{Overrides().install(paneProvider, [](Ref &) { return new PaneNotifier(loaded); })};`
///
/// A composition installs each provider once: a second install of the same provider is a wiring mistake and throws
/// while the overrides are put together, before any container is made with them. A test that puts its own factory
/// over a set someone else installed says so with `with`, which replaces whatever was there.
class Overrides
{
public:
    /// Installs `create` for `provider`; throws std::logic_error, naming the provider, if it is installed already.
    template<class N> Overrides &install(const Provider<N> &provider, typename Provider<N>::Create create)
    {
        add(provider, Provider<N>::erase(std::move(create)));
        return *this;
    }
    template<class N, class K> Overrides &install(const Family<N, K> &family, typename Family<N, K>::Create create)
    {
        add(family, Family<N, K>::erase(std::move(create)));
        return *this;
    }

    /// Puts `create` over whatever `provider` had here before, or installs it.
    template<class N> Overrides &with(const Provider<N> &provider, typename Provider<N>::Create create)
    {
        m_factories.insert_or_assign(&provider, Provider<N>::erase(std::move(create)));
        return *this;
    }
    template<class N, class K> Overrides &with(const Family<N, K> &family, typename Family<N, K>::Create create)
    {
        m_factories.insert_or_assign(&family, Family<N, K>::erase(std::move(create)));
        return *this;
    }

private:
    friend class Container;

    void add(const ProviderBase &provider, ProviderBase::Factory factory)
    {
        if (!m_factories.try_emplace(&provider, std::move(factory)).second)
            throw std::logic_error(
                "the provider \"" + provider.name().toStdString() + "\" is installed twice in one composition");
    }

    std::unordered_map<const ProviderBase *, ProviderBase::Factory> m_factories;
};

} // namespace tavoni::state
