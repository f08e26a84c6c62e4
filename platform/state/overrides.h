#pragma once

#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <unordered_map>

namespace tavoni::state {

/// Factories that replace providers' own in one container: start-up values and fakes in tests.
/// `Container c{Overrides().with(paneProvider, [](Ref &) { return new PaneNotifier(loaded); })};`
class Overrides
{
public:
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
    std::unordered_map<const ProviderBase *, ProviderBase::Factory> m_factories;
};

} // namespace tavoni::state
