#pragma once

#include "host/instance_message.h"

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QPointer>

#include <chrono>

namespace tavoni::host {

/// The running instance's end of the hand-over: a local socket only this user can reach. A received message
/// is data only; the owner decides what of it to act on.
class InstanceServer : public QObject
{
    Q_OBJECT
public:
    explicit InstanceServer(QObject *parent = nullptr);

    /// Listens at `socketPath`, replacing a socket file a dead instance left behind. Call only while holding
    /// the instance lock, or a live instance's socket would be taken away.
    bool listen(const QString &socketPath);

    /// Starts taking messages. Second starts that connected earlier wait in the queue until then, so nothing
    /// reaches the app before it can receive it.
    void startServing();

    /// Stops taking messages for good: the socket goes away and every connection whose message was not yet
    /// acknowledged is dropped, so its sender knows the message was not taken and can try the next instance.
    void close();

    /// How long a connection may take to deliver its message before it is dropped.
    void setReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

Q_SIGNALS:
    /// A second start handed over its message (already acknowledged).
    void messageReceived(const tavoni::host::InstanceMessage &message);

private:
    void takePendingConnections();
    void serve(QLocalSocket *socket);

    QLocalServer m_server;
    bool m_serving = false;
    // Connections taken whose message has not been acknowledged yet.
    QList<QPointer<QLocalSocket>> m_unanswered;
    std::chrono::milliseconds m_readTimeout { 5000 };
};

} // namespace tavoni::host
