#include "host/instance_client.h"

#include "host/instance_message.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

namespace tavoni::host {

namespace {

bool connectWithRetries(QLocalSocket &socket, const QString &socketPath, const ForwardTiming &timing)
{
    for (int attempt = 0; attempt < timing.connectTries; ++attempt) {
        if (attempt > 0)
            QThread::msleep(quint64(timing.connectEvery.count()));
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(int(timing.connectEvery.count())))
            return true;
        socket.abort();
    }
    return false;
}

bool waitForAck(QLocalSocket &socket, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    QByteArray answer;
    while (answer.size() < kInstanceAck.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        answer.append(socket.read(kInstanceAck.size() - answer.size()));
    }
    return answer == kInstanceAck;
}

} // namespace

ForwardResult forwardToPrimary(const QString &socketPath, const QStringList &arguments, const ForwardTiming &timing)
{
    const std::optional<QByteArray> message = encodeInstanceMessage(arguments);
    if (!message)
        return ForwardResult::TooLarge;

    QLocalSocket socket;
    if (!connectWithRetries(socket, socketPath, timing))
        return ForwardResult::NoInstance;
    socket.write(*message);
    if (!socket.waitForBytesWritten(int(timing.ackTimeout.count())) && socket.bytesToWrite() > 0)
        return ForwardResult::NoAcknowledgement;
    return waitForAck(socket, timing.ackTimeout) ? ForwardResult::Delivered : ForwardResult::NoAcknowledgement;
}

} // namespace tavoni::host
