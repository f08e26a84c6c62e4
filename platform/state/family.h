#pragma once

#include "platform/state/provider_base.h"

#include <QObject>

#include <concepts>
#include <type_traits>

namespace tavoni::state {

/// A provider of one notifier of type N per key and container. K is any copyable value with ==
/// (a QString, an int, a std::pair of them, ...).
template<class N, class K> class Family final : public ProviderBase
{
    static_assert(std::is_base_of_v<QObject, N>, "a notifier is a QObject");
    // Instances are found by comparing keys; without == every read would build a new one.
    static_assert(std::equality_comparable<K>, "a family key needs ==");

public:
    using Create = std::function<N *(Ref &ref, const K &key)>;

    Family(QString name, Lifetime lifetime, Create create)
        : ProviderBase(std::move(name), lifetime, erase(std::move(create)))
    {
    }

    static Factory erase(Create create)
    {
        return [create = std::move(create)](
                   Ref &ref, const QVariant &key) -> QObject * { return create(ref, key.value<K>()); };
    }

    static QVariant wrap(const K &key) { return QVariant::fromValue(key); }

    bool adoptKey(QVariant &key) const override
    {
        if (!key.isValid() || key.isNull())
            return false;
        return key.metaType() == QMetaType::fromType<K>() || key.convert(QMetaType::fromType<K>());
    }
};

} // namespace tavoni::state
