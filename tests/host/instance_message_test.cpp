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

TEST(InstanceMessage, ArgumentListsSurviveTheTrip)
{
    const QStringList cases[] = {
        {},
        { "" },
        { "com.tavoni.app://login?code=abc", "--update-now", "", QStringLiteral("강의 노트.pdf") },
        { QString(1000, QChar('x')), "y" },
    };
    for (const QStringList &arguments : cases) {
        const std::optional<QByteArray> bytes = encodeInstanceMessage(arguments);
        ASSERT_TRUE(bytes);
        const InstanceMessageRead read = readInstanceMessage(*bytes);
        EXPECT_EQ(read.status, Status::Complete);
        EXPECT_EQ(read.arguments, arguments);
    }
}

TEST(InstanceMessage, TheFrameIsSizeCountThenSizedArguments)
{
    const QByteArray expected = frame(word(2) + word(1) + "a" + word(0));
    EXPECT_EQ(encodeInstanceMessage({ "a", "" }), expected);
}

TEST(InstanceMessage, APartialMessageWaitsForMoreBytes)
{
    const QByteArray bytes = *encodeInstanceMessage({ "com.tavoni.app://x" });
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
    const Case cases[] = {
        { "a frame over the limit, refused before its payload arrives", word(kInstanceMessageMaxPayload + 1) },
        { "no room for the count", frame("ab") },
        { "a count the payload cannot hold", frame(word(1000) + word(0)) },
        { "an argument running past the payload", frame(word(1) + word(10) + "abc") },
        { "an argument that is not UTF-8", frame(word(1) + word(2) + "\xff\xfe") },
        { "bytes left inside the payload", frame(word(1) + word(1) + "a" + "junk") },
        { "bytes after the frame", frame(word(0)) + "x" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(readInstanceMessage(c.bytes).status, Status::Malformed) << c.what;
}

TEST(InstanceMessage, ArgumentsOverTheLimitAreNotEncoded)
{
    EXPECT_FALSE(encodeInstanceMessage({ QString(kInstanceMessageMaxPayload, QChar('x')) }));
    EXPECT_TRUE(encodeInstanceMessage({ QString(kInstanceMessageMaxPayload - 8, QChar('x')) }));
}

} // namespace
} // namespace tavoni::host
