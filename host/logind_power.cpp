/*
 * Takes and drops logind inhibitor locks and turns logind's announcements into signals. A lock
 * lasts as long as the file descriptor logind returned stays open. Before sleep, control runs from
 * logind's signal through `sleepImminent` to the recorder, whose published state comes back
 * through `setSessionActive` and lets the sleep lock go.
 */
#include "host/logind_power.h"

#include "host/recording/native_recording.h"
#include "platform/async/guard.h"
#include "platform/log/log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tavoni::host {

namespace {

const QString logindPowerTag = QStringLiteral("[power] ");
const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString interface = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

InhibitorLock::InhibitorLock(QDBusConnection bus, QString what, QString mode)
    : m_bus(std::move(bus))
    , m_what(std::move(what))
    , m_mode(std::move(mode))
{
}

// Records the wish first, since a reply still on its way is judged by it. Wanting, dropping and
// wanting again before the reply comes sends one request, and its lock is kept.
void InhibitorLock::want(bool wanted, QObject *context)
{
    m_wanted = wanted;
    if (!wanted) {
        // Clearing the descriptor is what releases the lock; logind needs no further call.
        m_fd = {};
        return;
    }
    if (m_pending || m_fd.isValid() || !m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Inhibit"));
    call << m_what << QStringLiteral("Tavoni") << QStringLiteral("강의 녹음 중") << m_mode;
    m_pending = true;
    // The callback uses `this`, so the lock must live as long as `context`; here the locks are
    // members of the `LogindPower` passed as such.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), context);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, context, async::guarded(logindPowerTag, [this, watcher, context] {
            watcher->deleteLater();
            // Reset before the error check, so that after a refusal a later `want(true)` asks
            // again.
            m_pending = false;
            const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
            if (reply.isError()) {
                log::write(logindPowerTag + QStringLiteral("%1 lock refused: %2").arg(m_what, reply.error().message()));
                return;
            }
            if (m_wanted)
                m_fd = reply.value();
            // Else the lock goes with the reply: it is no longer wanted.
        }));
}

// Block prevents idling outright, while delay only postpones sleep or shutdown for a limited time.
LogindPower::LogindPower(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_connected(bus.isConnected())
    , m_idle(bus, QStringLiteral("idle"), QStringLiteral("block"))
    , m_sleep(bus, QStringLiteral("sleep"), QStringLiteral("delay"))
    , m_shutdown(bus, QStringLiteral("shutdown"), QStringLiteral("delay"))
{
    if (!m_connected) {
        log::write(logindPowerTag + QStringLiteral("no system bus; running without power requests"));
        return;
    }
    // The slots are looked up by their text at run time: a changed name or signature still
    // compiles but no longer connects.
    bus.connect(service, path, interface, QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    bus.connect(service, path, interface, QStringLiteral("PrepareForShutdown"), this, SLOT(onPrepareForShutdown(bool)));
    // Held for the whole run: whatever records when the session ends must be finished before it goes.
    m_shutdown.want(true, this);
}

void LogindPower::keepAwake(bool on)
{
    // Queued even when called on this object's own thread, so `m_idle` is touched only there and
    // calls from one thread keep their order.
    QMetaObject::invokeMethod(
        this, async::guarded(logindPowerTag, [this, on] { m_idle.want(on, this); }), Qt::QueuedConnection);
}

void LogindPower::setSessionActive(bool active)
{
    m_sleep.want(active, this);
}

void LogindPower::serve(NativeRecording &recorder)
{
    connect(&recorder, &NativeRecording::publicationApplied, this,
        async::guarded(logindPowerTag, this, &LogindPower::setSessionActive));
    connect(this, &LogindPower::sleepImminent, &recorder,
        async::guarded(logindPowerTag, [&recorder] { recorder.notifySleep(); }));
}

void LogindPower::onPrepareForSleep(bool starting)
{
    // The sleep delay is let go when the session's end is published (setSessionActive(false)).
    if (starting)
        Q_EMIT sleepImminent();
}

void LogindPower::onPrepareForShutdown(bool starting)
{
    if (starting)
        Q_EMIT sessionEnding();
}

} // namespace tavoni::host
