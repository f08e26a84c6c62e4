#pragma once

#include "platform/channels/encodable_value.h"
#include "platform/channels/method_reply.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tavoni::channels {

/// One call on a method channel: the method's name and its arguments (usually a map with text keys).
struct MethodCall
{
    QString method;
    EncodableValue arguments;
};

// Each function below throws CodecError: the encoders for a value the format cannot carry, the decoders for
// bytes that are not exactly one call or one reply.

QByteArray encodeMethodCall(const MethodCall &call);
MethodCall decodeMethodCall(QByteArrayView bytes);

QByteArray encodeSuccessEnvelope(const EncodableValue &result);
QByteArray encodeErrorEnvelope(const MethodError &error);
/// An empty reply reads as "not implemented".
MethodReply decodeReplyEnvelope(QByteArrayView bytes);

} // namespace tavoni::channels
