#include "platform/channels/messenger.h"

#include "platform/channels/method_codec.h"
#include "platform/log/log.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <coroutine>
#include <exception>
#include <mutex>

namespace tavoni::channels {

namespace {

QByteArray errorEnvelope(const char *code, const char *message)
{
    return encodeErrorEnvelope({ QString::fromLatin1(code), QString::fromLatin1(message), {} });
}

QByteArray channelClosed()
{
    return errorEnvelope(errors::kChannelClosed, "the other end of the channel is gone");
}

} // namespace

// Lets answers find their way back from any thread: the messenger clears it under the lock before it goes, so a
// worker never posts to a destroyed object.
struct Messenger::Endpoint
{
    explicit Endpoint(Messenger *owner)
        : messenger(owner)
    {
    }

    void post(const std::shared_ptr<PendingCall> &call, QByteArray reply)
    {
        std::lock_guard lock(mutex);
        if (!messenger)
            return;
        Messenger *target = messenger;
        QMetaObject::invokeMethod(
            target, [target, call, reply = std::move(reply)]() mutable { target->complete(call, std::move(reply)); },
            Qt::QueuedConnection);
    }

    std::mutex mutex;
    Messenger *messenger;
};

// Lives on the caller's thread only.
struct Messenger::PendingCall
{
    std::coroutine_handle<> waiter;
    bool done = false;
    QByteArray reply;
};

struct BinaryReply::State
{
    State(QString channelName, std::shared_ptr<Messenger::Endpoint> callerEnd,
        std::shared_ptr<Messenger::PendingCall> pendingCall)
        : channel(std::move(channelName))
        , caller(std::move(callerEnd))
        , call(std::move(pendingCall))
    {
    }

    ~State()
    {
        if (answered)
            return;
        if (!reachedHandler) {
            caller->post(call, channelClosed());
            return;
        }
        log::write(QStringLiteral("[channels] %1: a call was let go without an answer").arg(channel));
        caller->post(call, errorEnvelope(errors::kNoAnswer, "the handler let go of the call without answering"));
    }

    const QString channel;
    const std::shared_ptr<Messenger::Endpoint> caller;
    const std::shared_ptr<Messenger::PendingCall> call;
    std::atomic<bool> answered = false;
    std::atomic<bool> reachedHandler = false;
};

bool BinaryReply::send(QByteArray reply) const
{
    if (m_state->answered.exchange(true))
        return false;
    m_state->caller->post(m_state->call, std::move(reply));
    return true;
}

bool BinaryReply::isAnswered() const
{
    return m_state->answered;
}

Messenger::Messenger(QObject *parent)
    : QObject(parent)
    , m_endpoint(std::make_shared<Endpoint>(this))
{
}

Messenger::~Messenger()
{
    {
        std::lock_guard lock(m_endpoint->mutex);
        m_endpoint->messenger = nullptr;
    }
    // The callers resume on a later turn, not inside this destructor, where their code could reach this end.
    auto *application = QCoreApplication::instance();
    for (const auto &call : std::exchange(m_pending, {})) {
        call->done = true;
        call->reply = channelClosed();
        if (application) {
            QMetaObject::invokeMethod(
                application,
                [call] {
                    if (auto waiter = std::exchange(call->waiter, {}))
                        waiter.resume();
                },
                Qt::QueuedConnection);
        }
    }
}

void Messenger::setMessageHandler(const QString &channel, Handler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

QCoro::Task<QByteArray> Messenger::send(QString channel, QByteArray message)
{
    struct ReplyAwaiter
    {
        std::shared_ptr<PendingCall> call;

        bool await_ready() const noexcept { return call->done; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { call->waiter = waiter; }
        QByteArray await_resume() { return std::move(call->reply); }
    };

    Q_ASSERT(QThread::currentThread() == thread());
    Messenger *peer = m_peer;
    if (!peer)
        co_return channelClosed();
    auto call = std::make_shared<PendingCall>();
    m_pending.insert(call);
    // The only copy of the reply travels with the message: this frame must not keep one across the wait, or a
    // handler letting go of the call would never be noticed.
    QMetaObject::invokeMethod(
        peer,
        [peer, channel, message,
            reply = BinaryReply(std::make_shared<BinaryReply::State>(channel, m_endpoint, call))]() mutable {
            peer->deliver(channel, message, std::move(reply));
        },
        Qt::QueuedConnection);
    // Nothing of this end is touched after the wait: the end may be gone by then. The awaiter is a named object:
    // GCC 12 mishandles a temporary one awaited inside co_return, and the call's state is read after it was freed.
    ReplyAwaiter awaiter { std::move(call) };
    QByteArray reply = co_await awaiter;
    co_return reply;
}

void Messenger::deliver(const QString &channel, const QByteArray &message, BinaryReply reply)
{
    const auto found = m_handlers.constFind(channel);
    if (found == m_handlers.cend()) {
        reply.send({});
        return;
    }
    // A copy, so a handler may replace or remove itself.
    const Handler handler = *found;
    reply.m_state->reachedHandler = true;
    try {
        handler(message, std::move(reply));
    } catch (const std::exception &failure) {
        log::write(
            QStringLiteral("[channels] %1: the handler failed: %2").arg(channel, QString::fromUtf8(failure.what())));
    } catch (...) {
        log::write(QStringLiteral("[channels] %1: the handler failed").arg(channel));
    }
}

void Messenger::complete(const std::shared_ptr<PendingCall> &call, QByteArray reply)
{
    if (call->done)
        return;
    call->done = true;
    call->reply = std::move(reply);
    m_pending.erase(call);
    if (auto waiter = std::exchange(call->waiter, {}))
        waiter.resume();
}

MessengerPair::MessengerPair()
{
    m_host.m_peer = &m_app;
    m_app.m_peer = &m_host;
}

} // namespace tavoni::channels
