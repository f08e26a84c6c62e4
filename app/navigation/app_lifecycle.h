#pragma once

#include "platform/state/service.h"

#include <QObject>
#include <QString>

namespace tavoni {

/// The app's lifecycle. On the desktop: resumed while one of its windows is active, inactive while one is shown
/// but none is active, hidden while every window is minimised or hidden to the tray. Paused and detached are never
/// entered while the process runs, so work that stops on a pause (the upload waker) goes on while the app sits in
/// the tray.
enum class AppLifecycleState {
    resumed,
    inactive,
    hidden,
    paused,
    detached,
};

/// "resumed", "inactive", "hidden", "paused" or "detached".
QString lifecycleStateName(AppLifecycleState state);

/// Tells its listeners each time the lifecycle state changes. Listeners hear a change in the order they
/// connected.
class AppLifecycleSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual AppLifecycleState state() const = 0;

Q_SIGNALS:
    void stateChanged(tavoni::AppLifecycleState state);
};

/// The run's lifecycle, lent by the composition root; without it the provider holds none.
extern const state::ServiceProvider<AppLifecycleSource> appLifecycleProvider;

} // namespace tavoni
