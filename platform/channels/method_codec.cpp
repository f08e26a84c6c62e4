/*
 * Lays out calls and replies as consecutive values in one message. A call is the method name and
 * then the arguments; a reply is a kind byte followed by one result, or by an error's code,
 * message and details. Each decoder reads in the order its encoder writes, so the two must change
 * together.
 */
#include "platform/channels/method_codec.h"

#include "platform/channels/standard_message_codec.h"

namespace tavoni::channels {

namespace {

// These bytes go on the wire, so both ends must agree on them.
constexpr std::uint8_t kSuccess = 0;
constexpr std::uint8_t kError = 1;

} // namespace

QByteArray encodeMethodCall(const MethodCall &call)
{
    QByteArray out;
    MessageWriter writer(out);
    // A call to "ping" with null arguments takes seven bytes: string tag 7, size 4, the four
    // letters, null tag 0.
    writer.writeValue(call.method);
    writer.writeValue(call.arguments);
    return out;
}

MethodCall decodeMethodCall(QByteArrayView bytes)
{
    MessageReader reader(bytes);
    const EncodableValue method = reader.readValue();
    // Checked before the arguments are read, so the string access below cannot meet another type.
    if (!method.holds<QString>())
        throw CodecError("a method call does not start with the method's name");
    MethodCall call { *method.getIf<QString>(), reader.readValue() };
    reader.expectEnd();
    return call;
}

QByteArray encodeSuccessEnvelope(const EncodableValue &result)
{
    QByteArray out;
    MessageWriter writer(out);
    writer.writeByte(kSuccess);
    writer.writeValue(result);
    return out;
}

QByteArray encodeErrorEnvelope(const MethodError &error)
{
    QByteArray out;
    MessageWriter writer(out);
    writer.writeByte(kError);
    writer.writeValue(error.code);
    // An absent message is written as null rather than left out, so the details stay the third
    // value.
    writer.writeValue(error.message ? EncodableValue(*error.message) : EncodableValue());
    writer.writeValue(error.details);
    return out;
}

MethodReply decodeReplyEnvelope(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return MethodReply::notImplemented();
    MessageReader reader(bytes);
    const std::uint8_t kind = reader.readByte();
    if (kind == kSuccess) {
        EncodableValue result = reader.readValue();
        reader.expectEnd();
        return MethodReply::success(std::move(result));
    }
    if (kind != kError)
        throw CodecError("a reply is neither a success nor an error");
    const EncodableValue code = reader.readValue();
    const EncodableValue message = reader.readValue();
    EncodableValue details = reader.readValue();
    reader.expectEnd();
    // The types are checked only after all three values and the end have been read, so truncated
    // or overlong bytes are reported first.
    if (!code.holds<QString>())
        throw CodecError("an error reply's code is not a string");
    if (!message.holds<QString>() && !message.isNull())
        throw CodecError("an error reply's message is neither a string nor null");
    return MethodReply::failure({ *code.getIf<QString>(), message.toString(), std::move(details) });
}

} // namespace tavoni::channels
