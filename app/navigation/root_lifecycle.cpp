/*
 * Turns lifecycle changes into work: a diagnostics record, a notice to the coordinator, sign-in
 * checks, and arming or cancelling the waker. Resuming starts the work, while pausing or detaching
 * only records the state and cancels the waker.
 */
#include "app/navigation/root_lifecycle.h"

#include "platform/async/guard.h"
#include "platform/async/spawn.h"

namespace tavoni {

namespace {

const QString rootLifecycleTag = QStringLiteral("[RootLifecycle] ");

} // namespace

RootLifecycle::RootLifecycle(AppLifecycleSource &lifecycle, AuthStateSource &auth, Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_waker(auth, services.jobs, services.coordinator)
{
    connect(&lifecycle, &AppLifecycleSource::stateChanged, this,
        async::guarded(rootLifecycleTag, this, &RootLifecycle::onStateChanged));
    // Only changes are signalled, so the waker is armed here for the state the app is already in.
    m_waker.arm();
}

RootLifecycle::~RootLifecycle()
{
    m_waker.cancel();
}

void RootLifecycle::onStateChanged(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::resumed:
    case AppLifecycleState::paused:
    case AppLifecycleState::detached:
        // Spawned, not awaited, so the steps below do not wait for the record to be finished.
        async::spawn(m_services.diagnostics.record(
                         QStringLiteral("app_lifecycle"), QStringLiteral("app"), lifecycleStateName(state)),
            rootLifecycleTag);
        break;
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
        // Leaving here keeps the waker armed while the app is merely inactive or hidden, and
        // records nothing for these states.
        return;
    }

    if (state == AppLifecycleState::resumed) {
        async::spawn(m_services.coordinator.onAppForegrounded(), rootLifecycleTag);
        m_waker.arm();
        m_waker.wakeIfNeeded();
        // One failing check must not keep the next one from running.
        async::guard(rootLifecycleTag, [this] { m_services.signIn.checkAuthenticatingWatchdogOnResume(); });
        async::guard(rootLifecycleTag, [this] { m_services.signIn.recheckConsentIfUnconfirmed(); });
    } else {
        // Only paused and detached get this far; the next resume arms the waker again.
        m_waker.cancel();
    }
}

} // namespace tavoni
