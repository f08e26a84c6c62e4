/*
 * Sends one framed message over a local socket and reports how that ended. The message is encoded
 * before connecting, so one that is too large never reaches the listener. Writing and waiting for
 * the answer share one deadline, and a closed connection is told apart from silence, since of
 * these two the caller retries only the former.
 */
#include "host/instance_client.h"

#include "platform/log/log.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace tavoni::host {

namespace {

// Nobody listening fails at once; a listener accepts at once even while its app is still loading.
constexpr int kConnectTimeoutMs = 1000;

ForwardResult waitForAck(QLocalSocket &socket, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    QByteArray answer;
    while (answer.size() < kInstanceAck.size()) {
        // Bytes already buffered are used first: waiting for more could miss an answer that
        // arrived together with the end of the connection.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            // An instance that drops the connection unanswered did not take the message.
            return socket.state() == QLocalSocket::UnconnectedState ? ForwardResult::Dropped
                                                                    : ForwardResult::NoAcknowledgement;
        }
        // The read is capped at the missing bytes, so after a lone `o` one more byte is taken.
        answer.append(socket.read(kInstanceAck.size() - answer.size()));
    }
    return answer == kInstanceAck ? ForwardResult::Delivered : ForwardResult::NoAcknowledgement;
}

} // namespace

ForwardResult forwardToPrimary(
    const QString &socketPath, const InstanceMessage &message, std::chrono::milliseconds ackTimeout)
{
    const std::optional<QByteArray> bytes = encodeInstanceMessage(message);
    if (!bytes)
        return ForwardResult::TooLarge;

    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return ForwardResult::NoInstance;
    tavoni::log::write(QStringLiteral("[host] 실행 중인 인스턴스에 연결했습니다: 넘겨받기를 기다립니다"));
    socket.write(*bytes);
    const QDeadlineTimer deadline(ackTimeout);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return socket.state() == QLocalSocket::UnconnectedState ? ForwardResult::Dropped
                                                                    : ForwardResult::NoAcknowledgement;
    }
    // With 15000 ms allowed and 200 spent writing, 14800 remain.
    return waitForAck(socket, std::chrono::milliseconds(deadline.remainingTime()));
}

} // namespace tavoni::host
