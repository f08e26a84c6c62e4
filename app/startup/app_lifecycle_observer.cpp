/*
 * Turns lifecycle signals into detached work on the services. Pausing and resuming have handlers,
 * while the other states change nothing. Each piece of work is started under its own guard, so one
 * that fails does not keep the next from starting.
 */
#include "app/startup/app_lifecycle_observer.h"

#include "platform/async/guard.h"
#include "platform/async/spawn.h"

namespace tavoni {

namespace {

const QString appLifecycleObserverTag = QStringLiteral("[main] ");

} // namespace

AppLifecycleObserver::AppLifecycleObserver(
    AppLifecycleSource &lifecycle, AuthStateSource &auth, Services services, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_services(services)
{
    // Using this object as the connection's context makes Qt drop the connection when the observer
    // is destroyed.
    connect(&lifecycle, &AppLifecycleSource::stateChanged, this,
        async::guarded(appLifecycleObserverTag, this, &AppLifecycleObserver::onStateChanged));
}

void AppLifecycleObserver::onStateChanged(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::paused:
        onPaused();
        break;
    case AppLifecycleState::resumed:
        onResumed();
        break;
    // Listed by name instead of a default, so a compiler can warn when a new state is added
    // without a decision here.
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
    case AppLifecycleState::detached:
        break;
    }
}

void AppLifecycleObserver::onPaused()
{
    // None of the three is awaited: playback is told to pause first, but the flush and the sweep
    // do not wait for it to finish.
    async::startGuarded(appLifecycleObserverTag, [this] { return m_services.audio.pause(); });
    async::startGuarded(appLifecycleObserverTag, [this] { return m_services.playEvents.flush(); });
    async::startGuarded(appLifecycleObserverTag, [this] { return m_services.sweeps.storageSaverSweep(); });
}

void AppLifecycleObserver::onResumed()
{
    // Signed out too: the list then reconciles what is left on the device.
    const std::optional<QString> userId = m_auth.current().userId;
    // The user id is copied into the work, so a sign-out during the sync does not change whose
    // list it is syncing.
    async::startGuarded(
        appLifecycleObserverTag, [this, userId] { return m_services.lectures.syncLectures(userId, true); });
    async::guard(appLifecycleObserverTag, [this] {
        if (m_services.chat.chatStateExists())
            m_services.chat.onAppResumed();
    });
}

} // namespace tavoni
