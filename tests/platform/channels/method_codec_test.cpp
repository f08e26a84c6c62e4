/*
 * Pins the byte layout of method calls and reply envelopes, checks that they survive encoding and
 * decoding, and that malformed bytes throw CodecError. A call is two codec values in a row, the
 * name and the arguments. A reply starts with one byte, 00 for success or 01 for an error,
 * followed by the value or by code, message and details; empty bytes stand for not implemented.
 * Comparing with handwritten hex catches a change that encoder and decoder share, which a round
 * trip cannot.
 */
#include "platform/channels/method_codec.h"
#include "platform/channels/standard_message_codec.h"
#include "tests/platform/channels/value_printer.h"

#include <gtest/gtest.h>

namespace tavoni::channels {
namespace {

// fromHex skips spaces, so the strings can be grouped by field.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

TEST(MethodCodec, CallIsTheNameThenTheArgumentsAlignedAcrossBoth)
{
    const MethodCall call { QStringLiteral("m"), 2.5 };
    const QByteArray bytes = encodeMethodCall(call);

    // The name takes 3 bytes and tag 06 the fourth, so 4 bytes of padding bring the double to
    // offset 8; arguments encoded alone would need 7.
    EXPECT_EQ(bytes, hex("07016d 06 00000000 0000000000000440"));
    const MethodCall decoded = decodeMethodCall(bytes);
    EXPECT_EQ(decoded.method, call.method);
    EXPECT_EQ(decoded.arguments, call.arguments);

    const MethodCall withMap { QStringLiteral("start"), EncodableMap { { "sessionId", "abc" }, { "max", 10800 } } };
    const MethodCall decodedMap = decodeMethodCall(encodeMethodCall(withMap));
    EXPECT_EQ(decodedMap.method, withMap.method);
    EXPECT_EQ(decodedMap.arguments, withMap.arguments);
}

TEST(MethodCodec, EveryReplyKindSurvivesTheTrip)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        MethodReply expected;
    } cases[] = {
        { "success", encodeSuccessEnvelope(EncodableMap { { "state", "recording" } }),
            MethodReply::success(EncodableMap { { "state", "recording" } }) },
        { "success without a value", encodeSuccessEnvelope({}), MethodReply::success() },
        { "error with message and details",
            encodeErrorEnvelope(
                { "AUDIO_IO_ERROR", QStringLiteral("녹음 파일 읽기에 실패했습니다."), EncodableList { 1 } }),
            MethodReply::failure(
                { "AUDIO_IO_ERROR", QStringLiteral("녹음 파일 읽기에 실패했습니다."), EncodableList { 1 } }) },
        { "error without message", encodeErrorEnvelope({ "native_recording", std::nullopt, {} }),
            MethodReply::failure({ "native_recording", std::nullopt, {} }) },
        { "not implemented", QByteArray(), MethodReply::notImplemented() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const MethodReply reply = decodeReplyEnvelope(c.bytes);
        EXPECT_EQ(reply.kind(), c.expected.kind());
        EXPECT_EQ(reply.value(), c.expected.value());
        EXPECT_EQ(reply.error().code, c.expected.error().code);
        EXPECT_EQ(reply.error().message, c.expected.error().message);
        EXPECT_EQ(reply.error().details, c.expected.error().details);
    }
}

TEST(MethodCodec, EnvelopesHaveTheDocumentedBytes)
{
    EXPECT_EQ(encodeSuccessEnvelope(true), hex("00 01"));
    EXPECT_EQ(encodeSuccessEnvelope(1.0), hex("00 06 000000000000 000000000000f03f"))
        << "alignment counts the envelope byte";
    // A message of nullopt and empty details each still take a byte, 00, so an error envelope has
    // three values after its first byte.
    EXPECT_EQ(encodeErrorEnvelope({ "E", std::nullopt, {} }), hex("01 070145 00 00"));
    EXPECT_EQ(encodeErrorEnvelope({ "E", QStringLiteral("m"), 7 }), hex("01 070145 07016d 0307000000"));
}

TEST(MethodCodec, MalformedCallsAndRepliesAreRefused)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } calls[] = {
        { "empty", {} },
        { "name is not a string", hex("0301000000 00") },
        { "arguments missing", hex("07016d") },
        { "trailing bytes", hex("07016d 00 00") },
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decodeMethodCall(c.bytes), CodecError);
    }

    // Empty bytes are not in this table, because for a reply they mean not implemented; for a call
    // they are refused above.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } replies[] = {
        { "unknown envelope kind", hex("02 00") },
        { "success without a value", hex("00") },
        { "success with trailing bytes", hex("00 00 00") },
        { "error code not a string", hex("01 0301000000 00 00") },
        { "error message neither string nor null", hex("01 070145 01 00") },
        { "error without details", hex("01 070145 00") },
        { "error with trailing bytes", hex("01 070145 00 00 00") },
    };
    for (const auto &c : replies) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decodeReplyEnvelope(c.bytes), CodecError);
    }
}

} // namespace
} // namespace tavoni::channels
