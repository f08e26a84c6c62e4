#pragma once

#include "platform/state/provider_base.h"

#include <QObject>

#include <type_traits>

namespace tavoni::state {

/// A provider of one notifier of type N per container.
/// Declare it once: `inline const Provider<AuthNotifier> authProvider{"auth", Lifetime::KeepAlive, make};`
template<class N> class Provider final : public ProviderBase
{
    static_assert(std::is_base_of_v<QObject, N>, "a notifier is a QObject");

public:
    using Create = std::function<N *(Ref &ref)>;

    Provider(QString name, Lifetime lifetime, Create create)
        : ProviderBase(std::move(name), lifetime, erase(std::move(create)))
    {
    }

    static Factory erase(Create create)
    {
        return [create = std::move(create)](Ref &ref, const QVariant &) -> QObject * { return create(ref); };
    }

    bool adoptKey(QVariant &key) const override
    {
        if (key.isValid() && !key.isNull())
            return false;
        key = QVariant();
        return true;
    }
};

} // namespace tavoni::state
