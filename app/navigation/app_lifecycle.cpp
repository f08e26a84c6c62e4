/*
 * Names the lifecycle states and defines the provider through which the lifecycle source is
 * reached, which lends a null source by default.
 */
#include "app/navigation/app_lifecycle.h"

namespace tavoni {

QString lifecycleStateName(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::resumed:
        return QStringLiteral("resumed");
    case AppLifecycleState::inactive:
        return QStringLiteral("inactive");
    case AppLifecycleState::hidden:
        return QStringLiteral("hidden");
    case AppLifecycleState::paused:
        return QStringLiteral("paused");
    case AppLifecycleState::detached:
        return QStringLiteral("detached");
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new state has no name here.
    return QString();
}

const state::ServiceProvider<AppLifecycleSource> appLifecycleProvider { QStringLiteral("appLifecycle"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return state::Service<AppLifecycleSource>::borrowing(nullptr); } };

} // namespace tavoni
