/*
 * Pins down the exact text of generated ids by feeding the generators known bytes in place of
 * random ones. ScriptedRandom plays those bytes back through the RandomSource interface, either
 * passed as an argument or installed with setSecureRandom, and drained() shows whether a generator
 * took as many as expected. The default source cannot be predicted, so its ids are matched against
 * patterns and checked for repeats.
 */
#include "platform/ids/ids.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <deque>

namespace {

using namespace tavoni::ids;

/// Hands out the bytes it was given, in order; running dry is a test failure, not a silent zero.
class ScriptedRandom final : public RandomSource
{
public:
    explicit ScriptedRandom(std::initializer_list<int> bytes)
        : m_bytes(bytes.begin(), bytes.end())
    {
    }
    void fill(std::span<quint8> out) override
    {
        for (quint8 &b : out) {
            if (m_bytes.empty()) {
                ADD_FAILURE() << "random source ran dry";
                // ADD_FAILURE does not stop the test, so the buffer is still filled. Zero lies
                // within every non-empty range, which also lets a loop that redraws out-of-range
                // numbers come to an end.
                b = 0;
                continue;
            }
            b = quint8(m_bytes.front());
            m_bytes.pop_front();
        }
    }
    bool drained() const { return m_bytes.empty(); }

private:
    std::deque<int> m_bytes;
};

TEST(Ids, UuidV4SetsVersionAndVariantBitsAndKeepsTheRest)
{
    ScriptedRandom ascending { 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e,
        0x0f };
    // Only two bytes change: 06 becomes 46, where the high digit is the version, and 08 becomes
    // 88, where the top two bits are forced to 10. The all-ones input below shows the same bits
    // being cleared: ff turns into 4f and bf.
    EXPECT_EQ(newUuidV4(ascending), QStringLiteral("00010203-0405-4607-8809-0a0b0c0d0e0f"));

    ScriptedRandom ones { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff };
    EXPECT_EQ(newUuidV4(ones), QStringLiteral("ffffffff-ffff-4fff-bfff-ffffffffffff"));
}

TEST(Ids, HexIdsWriteEveryByteAsTwoLowerCaseDigits)
{
    ScriptedRandom sixteen { 0x00, 0x0a, 0xff, 0x10, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xab, 0xcd,
        0xef };
    EXPECT_EQ(newHexId32(sixteen), QStringLiteral("000aff10010203040506070809abcdef"));

    ScriptedRandom six { 0x00, 0x0f, 0xf0, 0xa1, 0xb2, 0xc3 };
    EXPECT_EQ(newHexId12(six), QStringLiteral("000ff0a1b2c3"));
    EXPECT_TRUE(six.drained());
}

TEST(Ids, PrefixedIdJoinsPrefixTimeAndARandomNumberBelowTheSigned32BitMaximum)
{
    // Four bytes make one number, lowest byte first, written in hex without leading zeros: c1 a9
    // f2 03 is 0x03f2a9c1 and prints as 3f2a9c1. In the last row 80000005 loses its top bit and
    // leaves 5.
    const struct
    {
        std::initializer_list<int> bytes;
        const char *expected;
    } cases[] = {
        { { 0x00, 0x00, 0x00, 0x00 }, "job_1714555800000_0" },
        { { 0xc1, 0xa9, 0xf2, 0x03 }, "job_1714555800000_3f2a9c1" },
        { { 0xfe, 0xff, 0xff, 0x7f }, "job_1714555800000_7ffffffe" },
        // The top bit is not drawn, and 7fffffff itself lies outside the range: it is drawn again.
        { { 0xff, 0xff, 0xff, 0xff, 0x05, 0x00, 0x00, 0x80 }, "job_1714555800000_5" },
    };
    for (const auto &c : cases) {
        ScriptedRandom random(c.bytes);
        EXPECT_EQ(prefixedId(u"job", 1714555800000, random), QString::fromLatin1(c.expected));
        // Also proves the number of draws: four bytes for an accepted number, eight when the first
        // is rejected.
        EXPECT_TRUE(random.drained());
    }
}

TEST(Ids, PrefixedIdNestsAnotherIdAsItsPrefix)
{
    ScriptedRandom random { 0x2a, 0x00, 0x00, 0x00 };
    EXPECT_EQ(prefixedId(QStringLiteral("try_job_1_ff"), 1714555800001, random),
        QStringLiteral("try_job_1_ff_1714555800001_2a"));
}

TEST(Ids, BoundedNeverFavoursAValue)
{
    // bound 3 draws two bits; 3 is outside and is drawn again rather than folded onto 0.
    ScriptedRandom random { 0x03, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x00, 0, 0, 0 };
    // The first call uses eight bytes, since 3 is rejected before 2 is accepted; the next two
    // calls use four each.
    EXPECT_EQ(random.bounded(3), 2u);
    EXPECT_EQ(random.bounded(3), 1u);
    EXPECT_EQ(random.bounded(3), 0u);
    ScriptedRandom single { 0xff, 0xff, 0xff, 0xff };
    EXPECT_EQ(single.bounded(1), 0u);
}

TEST(Ids, TheDefaultSourceGivesWellFormedDistinctIds)
{
    const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    const QRegularExpression hex12(QStringLiteral("^[0-9a-f]{12}$"));
    // The number is 0, or up to seven digits without a leading zero, or eight digits starting with
    // 1 to 7, because it stays below 2^31.
    const QRegularExpression prefixed(
        QStringLiteral("^exec_1714555800000_(0|[1-9a-f][0-9a-f]{0,6}|[1-7][0-9a-f]{7})$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString ids[] = { newUuidV4(), newHexId32(), newHexId12(), prefixedId(u"exec", 1714555800000) };
        EXPECT_TRUE(uuid.match(ids[0]).hasMatch()) << ids[0].toStdString();
        EXPECT_TRUE(hex32.match(ids[1]).hasMatch()) << ids[1].toStdString();
        EXPECT_TRUE(hex12.match(ids[2]).hasMatch()) << ids[2].toStdString();
        EXPECT_TRUE(prefixed.match(ids[3]).hasMatch()) << ids[3].toStdString();
        // The prefixed id at index 3 is left out: all of them share one timestamp and differ only
        // in a number below 2^31, so a chance repeat is far likelier than with the others.
        for (int k = 0; k < 3; ++k) {
            EXPECT_FALSE(seen.contains(ids[k])) << "repeated " << ids[k].toStdString();
            seen.insert(ids[k]);
        }
    }
}

TEST(Ids, AnInstalledSourceServesTheDefaultsUntilRemoved)
{
    ScriptedRandom scripted { 0x00, 0x0f, 0xf0, 0xa1, 0xb2, 0xc3 };
    setSecureRandom(&scripted);
    const QString fromScript = newHexId12();
    // The installed source is a local object, so it has to be removed before the test returns;
    // otherwise later ids would be drawn from a destroyed object.
    setSecureRandom(nullptr);
    EXPECT_EQ(fromScript, QStringLiteral("000ff0a1b2c3"));
    // The drained script would report running dry if it were still installed.
    EXPECT_EQ(newHexId12().size(), 12);
}

} // namespace
