/*
 * Provides one keep-alive navigator per provider container, made without a parent and holding no
 * router until `set` is called.
 */
#include "app/navigation/root_navigator.h"

#include "platform/state/ref.h"

namespace tavoni {

RootNavigator::RootNavigator(QObject *parent)
    : QObject(parent)
{
}

const state::Provider<RootNavigator> rootNavigatorProvider { QStringLiteral("rootNavigator"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new RootNavigator(nullptr); } };

} // namespace tavoni
