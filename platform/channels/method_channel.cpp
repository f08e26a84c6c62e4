/*
 * Carries method calls over a messenger that knows only bytes. On the calling side invoke()
 * encodes the call, sends it and decodes the reply envelope; on the serving side the registered
 * lambda decodes the call and hands the handler a MethodResult that encodes its answer. Encoding
 * and decoding failures are caught on the side where they happen and become error replies.
 */
#include "platform/channels/method_channel.h"

#include "platform/channels/standard_message_codec.h"
#include "platform/log/log.h"

namespace tavoni::channels {

namespace {

// Failures here are any std::exception, not only CodecError: a message too large to hold fails with bad_alloc, and
// neither side of a call may see it as anything but an error answer.

MethodError malformed(const std::exception &failure)
{
    return { QString::fromLatin1(errors::kMalformedMessage), QString::fromUtf8(failure.what()), {} };
}

MethodReply unencodable(const std::exception &failure)
{
    return MethodReply::failure(
        { QString::fromLatin1(errors::kUnencodableValue), QString::fromUtf8(failure.what()), {} });
}

// Takes its arguments by value and is no member, because it suspends: the MethodChannel that
// started the call may be gone by the time the reply arrives.
QCoro::Task<MethodReply> invokeOn(Messenger *messenger, QString channel, QByteArray call)
{
    const QByteArray reply = co_await messenger->send(std::move(channel), std::move(call));
    try {
        co_return decodeReplyEnvelope(reply);
    } catch (const std::exception &failure) {
        co_return MethodReply::failure(malformed(failure));
    }
}

// Wraps a reply that is already known in a finished task, so invoke() can report a failure without
// sending anything.
QCoro::Task<MethodReply> ready(MethodReply reply)
{
    co_return reply;
}

} // namespace

void MethodResult::answer(const QByteArray &envelope) const
{
    if (!m_reply.send(envelope))
        log::write(QStringLiteral("[channels] %1: answered twice, the second answer was ignored").arg(m_label));
}

void MethodResult::success(const EncodableValue &result) const
{
    QByteArray envelope;
    try {
        envelope = encodeSuccessEnvelope(result);
    } catch (const std::exception &failure) {
        log::write(QStringLiteral("[channels] %1: the result cannot be sent: %2")
                       .arg(m_label, QString::fromUtf8(failure.what())));
        // Encoding starts over in a fresh envelope, so no byte of the half-written success reaches
        // the caller, who gets an error instead of no answer.
        envelope = encodeErrorEnvelope(unencodable(failure).error());
    }
    answer(envelope);
}

void MethodResult::error(
    const QString &code, const std::optional<QString> &message, const EncodableValue &details) const
{
    QByteArray envelope;
    try {
        envelope = encodeErrorEnvelope({ code, message, details });
    } catch (const std::exception &failure) {
        // The code and the message still tell the caller what went wrong; only the details are lost.
        log::write(QStringLiteral("[channels] %1: error details cannot be sent: %2")
                       .arg(m_label, QString::fromUtf8(failure.what())));
        envelope = encodeErrorEnvelope({ code, message, {} });
    }
    answer(envelope);
}

void MethodResult::notImplemented() const
{
    // Empty bytes cannot be mistaken for a result, since even a null result has a kind byte and a
    // tag.
    answer({});
}

void MethodChannel::setMethodCallHandler(Handler handler) const
{
    // An empty handler must be caught here: wrapped in the lambda below it would look like a real
    // one to the messenger, and the first call would fail on invoking it.
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    // The lambda owns copies of the handler and the name, so it does not depend on this
    // MethodChannel staying alive.
    m_messenger->setMessageHandler(
        m_name, [handler = std::move(handler), channel = m_name](const QByteArray &message, BinaryReply reply) {
            MethodCall call;
            try {
                call = decodeMethodCall(message);
            } catch (const std::exception &failure) {
                reply.send(encodeErrorEnvelope(malformed(failure)));
                return;
            }
            const QString label = channel + QLatin1Char(' ') + call.method;
            // The call lives only until this lambda returns, so a handler that answers later must
            // copy what it needs from it.
            handler(call, MethodResult(std::move(reply), label));
        });
}

QCoro::Task<MethodReply> MethodChannel::invoke(QString method, EncodableValue arguments) const
{
    // Not a coroutine itself: the arguments are encoded here, before invokeOn() starts, so an
    // encoding failure lands in this catch and nothing is sent.
    try {
        return invokeOn(m_messenger, m_name, encodeMethodCall({ std::move(method), std::move(arguments) }));
    } catch (const std::exception &failure) {
        return ready(unencodable(failure));
    }
}

} // namespace tavoni::channels
