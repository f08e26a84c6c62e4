#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <set>

namespace tavoni::channels {

class Messenger;

/// The way back for one message. Copies share one answer: the first send() wins, later ones are refused, and when
/// the last copy goes without an answer the caller gets an error instead of waiting forever. Any thread may
/// answer; the answer reaches the caller on the caller's thread.
class BinaryReply
{
public:
    /// Answers with a reply envelope (empty means "not implemented"). False when the call was already answered.
    bool send(QByteArray reply) const;
    bool isAnswered() const;

private:
    friend class Messenger;
    struct State;
    explicit BinaryReply(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    std::shared_ptr<State> m_state;
};

/// One end of the in-process link between the host and the app: it serves the channels its side handles and
/// sends messages to the other end. Handlers run and replies arrive on this end's thread (the UI thread), always on
/// a later turn of the event loop, never inside the sender's call.
///
/// An end must outlive every thread that may still answer a call sent to or from it.
class Messenger : public QObject
{
public:
    using Handler = std::function<void(const QByteArray &message, BinaryReply reply)>;

    explicit Messenger(QObject *parent = nullptr);
    /// Calls still waiting for an answer are answered "channel closed".
    ~Messenger() override;

    /// Serves `channel` on this end; an empty handler stops serving it (calls are then answered "not implemented").
    void setMessageHandler(const QString &channel, Handler handler);

    /// Sends one message to the other end's handler of `channel` and yields its reply envelope.
    QCoro::Task<QByteArray> send(QString channel, QByteArray message);

private:
    friend class MessengerPair;
    friend class BinaryReply;
    struct PendingCall;
    struct Endpoint;

    void deliver(const QString &channel, const QByteArray &message, BinaryReply reply);
    void complete(const std::shared_ptr<PendingCall> &call, QByteArray reply);

    QPointer<Messenger> m_peer;
    QHash<QString, Handler> m_handlers;
    std::set<std::shared_ptr<PendingCall>> m_pending;
    std::shared_ptr<Endpoint> m_endpoint;
};

/// The host's end and the app's end, wired to each other. The host owns the pair for the whole process and hands
/// the app its end.
class MessengerPair
{
public:
    MessengerPair();

    Messenger &host() { return m_host; }
    Messenger &app() { return m_app; }

private:
    Messenger m_host;
    Messenger m_app;
};

} // namespace tavoni::channels
