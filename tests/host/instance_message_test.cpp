/*
 * Checks the byte format that carries a start's arguments and activation token to the running
 * instance. A frame is a little-endian 32-bit payload size, then the payload: the argument count,
 * each argument as size and UTF-8 bytes, and the token likewise. The encoder and the reader are
 * checked against each other and against frames that word and frame build by hand, which can also
 * be broken ones.
 */
#include "host/instance_message.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace tavoni::host {
namespace {

using Status = InstanceMessageRead::Status;

QByteArray word(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray frame(const QByteArray &payload)
{
    return word(quint32(payload.size())) + payload;
}

TEST(InstanceMessage, ArgumentListsAndTokensSurviveTheTrip)
{
    const InstanceMessage cases[] = {
        {},
        { { "" }, {} },
        { { "com.tavoni.app://login?code=abc", "--update-now", "", QStringLiteral("강의 노트.pdf") },
            QStringLiteral("launcher-1234_TIME5678") },
        { { QString(1000, QChar('x')), "y" }, QString(200, QChar('t')) },
        { {}, QStringLiteral("token-without-arguments") },
    };
    for (const InstanceMessage &message : cases) {
        const std::optional<QByteArray> bytes = encodeInstanceMessage(message);
        ASSERT_TRUE(bytes);
        const InstanceMessageRead read = readInstanceMessage(*bytes);
        EXPECT_EQ(read.status, Status::Complete);
        EXPECT_EQ(read.message, message);
    }
}

TEST(InstanceMessage, TheFrameIsSizeCountSizedArgumentsThenTheSizedToken)
{
    // The payload is 4 + (4 + 1) + 4 + (4 + 2) = 19 bytes; the empty argument still takes its size
    // word of 0.
    const QByteArray expected = frame(word(2) + word(1) + "a" + word(0) + word(2) + "tk");
    EXPECT_EQ(encodeInstanceMessage({ { "a", "" }, QStringLiteral("tk") }), expected);
}

TEST(InstanceMessage, APartialMessageWaitsForMoreBytes)
{
    const QByteArray bytes = *encodeInstanceMessage({ { "com.tavoni.app://x" }, QStringLiteral("tk") });
    // The cuts leave nothing, part of the size word, the size word without payload, and all but
    // the last byte.
    for (qsizetype cut : { qsizetype(0), qsizetype(3), qsizetype(4), bytes.size() - 1 })
        EXPECT_EQ(readInstanceMessage(bytes.first(cut)).status, Status::Incomplete) << cut;
}

TEST(InstanceMessage, RefusesWhatAnHonestSenderNeverSends)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // The first row holds only a size word, one above the limit, and must not be waited for as
    // Incomplete. In the third, 1000 arguments would need 4000 bytes for their size words alone,
    // and only 4 follow the count.
    const Case cases[] = {
        { "a frame over the limit, refused before its payload arrives", word(kInstanceMessageMaxPayload + 1) },
        { "no room for the count", frame("ab") },
        { "a count the payload cannot hold", frame(word(1000) + word(0)) },
        { "an argument running past the payload", frame(word(1) + word(10) + "abc") },
        { "an argument that is not UTF-8", frame(word(1) + word(2) + "\xff\xfe" + word(0)) },
        { "no token", frame(word(1) + word(1) + "a") },
        { "a token running past the payload", frame(word(0) + word(5) + "ab") },
        { "a token that is not UTF-8", frame(word(0) + word(1) + "\xff") },
        { "bytes left inside the payload", frame(word(1) + word(1) + "a" + word(0) + "junk") },
        { "bytes after the frame", frame(word(0) + word(0)) + "x" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(readInstanceMessage(c.bytes).status, Status::Malformed) << c.what;
}

TEST(InstanceMessage, MessagesOverTheLimitAreNotEncoded)
{
    // Count, the argument's size and the token's size take three words.
    EXPECT_TRUE(encodeInstanceMessage({ { QString(kInstanceMessageMaxPayload - 12, QChar('x')) }, {} }));
    // With limit - 12 characters the payload is exactly the limit; one more character, or a token
    // of one byte, exceeds it.
    EXPECT_FALSE(encodeInstanceMessage({ { QString(kInstanceMessageMaxPayload - 11, QChar('x')) }, {} }));
    EXPECT_FALSE(encodeInstanceMessage({ { QString(kInstanceMessageMaxPayload - 12, QChar('x')) }, "t" }));
}

} // namespace
} // namespace tavoni::host
