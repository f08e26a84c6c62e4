#include "host/instance_server.h"

#include "platform/async/guard.h"
#include "platform/log/log.h"

#include <QLocalSocket>
#include <QTimer>

namespace tavoni::host {

namespace {

const QString instanceServerTag = QStringLiteral("[host] ");

} // namespace

InstanceServer::InstanceServer(QObject *parent)
    : QObject(parent)
{
    // Any local process of another user must not be able to inject a link.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, async::guarded(instanceServerTag, [this] {
        if (m_serving)
            takePendingConnections();
    }));
}

bool InstanceServer::listen(const QString &socketPath)
{
    QLocalServer::removeServer(socketPath);
    if (m_server.listen(socketPath))
        return true;
    tavoni::log::write(QStringLiteral("[host] 단일 실행 소켓을 열 수 없습니다: ") + m_server.errorString());
    return false;
}

void InstanceServer::startServing()
{
    if (!m_server.isListening())
        return;
    m_serving = true;
    takePendingConnections();
}

void InstanceServer::close()
{
    if (m_server.isListening())
        tavoni::log::write(QStringLiteral("[host] 더 이상 실행 전달을 받지 않습니다"));
    m_serving = false;
    // Connections still waiting in the queue are closed with the server; those being read are dropped here.
    m_server.close();
    for (const QPointer<QLocalSocket> &socket : std::exchange(m_unanswered, {})) {
        if (socket)
            socket->abort();
    }
}

void InstanceServer::takePendingConnections()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection())
        serve(socket);
}

void InstanceServer::serve(QLocalSocket *socket)
{
    m_unanswered.removeIf([](const QPointer<QLocalSocket> &held) { return held.isNull(); });
    m_unanswered.append(socket);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(m_readTimeout, socket, async::guarded(instanceServerTag, [socket] { socket->abort(); }));

    auto received = std::make_shared<QByteArray>();
    const auto consume = [this, socket, received] {
        if (!m_serving)
            return;
        received->append(socket->readAll());
        const InstanceMessageRead read = readInstanceMessage(*received);
        switch (read.status) {
        case InstanceMessageRead::Status::Incomplete:
            return;
        case InstanceMessageRead::Status::Malformed:
            tavoni::log::write(QStringLiteral("[host] 잘못된 실행 전달 메시지를 버렸습니다"));
            m_unanswered.removeAll(socket);
            socket->abort();
            return;
        case InstanceMessageRead::Status::Complete:
            break;
        }
        // Acknowledge first: the second start only waits for this to end. Flushed at once, so an instance that
        // quits right after taking the message still answers.
        m_unanswered.removeAll(socket);
        socket->write(kInstanceAck.data(), kInstanceAck.size());
        socket->flush();
        socket->disconnectFromServer();
        received->clear();
        Q_EMIT messageReceived(read.message);
    };
    connect(socket, &QLocalSocket::readyRead, this, async::guarded(instanceServerTag, consume));
    // A connection that waited for startServing() may have all its bytes in already: no readyRead will follow.
    if (socket->bytesAvailable() > 0)
        consume();
}

} // namespace tavoni::host
