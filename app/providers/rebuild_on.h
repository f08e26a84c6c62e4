#pragma once

#include "platform/async/guard.h"
#include "platform/state/ref.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace tavoni {

/// Every emission of `signal` by `sender` rebuilds the instance `ref` belongs to, for as long as that instance
/// lives: the connection ends when it is disposed, even though its QObject is deleted only a turn later.
/// `accept`, given the signal's arguments, picks the emissions that count.
template<class Sender, class Signal, class Accept>
void rebuildOn(state::Ref ref, QObject *owner, Sender *sender, Signal signal, Accept accept)
{
    const QMetaObject::Connection connection = QObject::connect(sender, signal, owner,
        async::guarded(QStringLiteral("[state] "), [ref, accept = std::move(accept)](auto &&...args) mutable {
            if (accept(std::forward<decltype(args)>(args)...))
                ref.invalidateSelf();
        }));
    ref.onDispose([connection] { QObject::disconnect(connection); });
}

template<class Sender, class Signal> void rebuildOn(state::Ref ref, QObject *owner, Sender *sender, Signal signal)
{
    rebuildOn(std::move(ref), owner, sender, signal, [](auto &&...) { return true; });
}

} // namespace tavoni
