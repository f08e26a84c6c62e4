#include "host/instance_server.h"

#include "host/instance_message.h"
#include "platform/log/log.h"

#include <QLocalSocket>
#include <QTimer>

namespace tavoni::host {

InstanceServer::InstanceServer(QObject *parent)
    : QObject(parent)
{
    // Any local process of another user must not be able to inject a link.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        if (m_serving)
            takePendingConnections();
    });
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
    m_serving = true;
    takePendingConnections();
}

void InstanceServer::close()
{
    m_serving = false;
    m_server.close();
}

void InstanceServer::takePendingConnections()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection())
        serve(socket);
}

void InstanceServer::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(m_readTimeout, socket, [socket] { socket->abort(); });

    auto received = std::make_shared<QByteArray>();
    const auto consume = [this, socket, received] {
        received->append(socket->readAll());
        const InstanceMessageRead read = readInstanceMessage(*received);
        switch (read.status) {
        case InstanceMessageRead::Status::Incomplete:
            return;
        case InstanceMessageRead::Status::Malformed:
            tavoni::log::write(QStringLiteral("[host] 잘못된 실행 전달 메시지를 버렸습니다"));
            socket->abort();
            return;
        case InstanceMessageRead::Status::Complete:
            break;
        }
        // Acknowledge first: the second start only waits for this to end.
        socket->write(kInstanceAck.data(), kInstanceAck.size());
        socket->disconnectFromServer();
        received->clear();
        Q_EMIT messageReceived(read.arguments);
    };
    connect(socket, &QLocalSocket::readyRead, this, consume);
    // A connection that waited for startServing() may have all its bytes in already: no readyRead will follow.
    if (socket->bytesAvailable() > 0)
        consume();
}

} // namespace tavoni::host
