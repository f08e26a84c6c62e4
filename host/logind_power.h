#pragma once

#include "host/recording/recorder_ports.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace tavoni {
class NativeRecording;
}

namespace tavoni::host {

/// One inhibitor lock of logind, held while it is wanted. Taking it is asynchronous: a lock that arrives after it
/// stopped being wanted is let go at once.
class InhibitorLock
{
public:
    InhibitorLock(QDBusConnection bus, QString what, QString mode);
    void want(bool wanted, QObject *context);
    bool isHeld() const { return m_fd.isValid(); }

private:
    QDBusConnection m_bus;
    QString m_what;
    QString m_mode;
    QDBusUnixFileDescriptor m_fd;
    bool m_wanted = false;
    bool m_pending = false;
};

/// The computer's power requests through logind on the system bus: no idle sleep while recording, a moment's delay
/// before sleep while a session is active so it can be ended in order, and the same before shutdown so the
/// recording is finished. Without a system bus it does nothing, which it says once.
class LogindPower final : public QObject, public PowerPort
{
    Q_OBJECT
public:
    explicit LogindPower(QDBusConnection bus, QObject *parent = nullptr);

    /// Any thread.
    void keepAwake(bool on) override;
    /// A session became active or ended (UI thread).
    void setSessionActive(bool active);

    bool isConnected() const { return m_connected; }

    /// Holds the sleep delay while `recorder` has a session and has it end the session before sleep.
    void serve(NativeRecording &recorder);

Q_SIGNALS:
    /// The computer goes to sleep once the sleep delay is let go.
    void sleepImminent();
    /// The computer shuts down or the user logs out.
    void sessionEnding();

private Q_SLOTS:
    void onPrepareForSleep(bool starting);
    void onPrepareForShutdown(bool starting);

private:
    bool m_connected = false;
    InhibitorLock m_idle;
    InhibitorLock m_sleep;
    InhibitorLock m_shutdown;
};

} // namespace tavoni::host
