/*
 * Checks the codec's byte format in both directions: values survive a round trip, fixed examples
 * match their bytes, and input that is malformed, cut short or nested too deep throws CodecError.
 * A message is a tag byte followed by its content, with multi-byte numbers in little-endian order
 * and padding before doubles and before typed-list elements wider than a byte. The last test runs
 * the decoder under AllocationLimit, to show that a claimed count does not decide how much memory
 * is asked for.
 */
#include "platform/channels/standard_message_codec.h"
#include "tests/platform/channels/allocation_limit.h"
#include "tests/platform/channels/value_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace tavoni::channels {
namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The depth counts the lists themselves: 1 gives an empty list and 3 gives [[[]]].
EncodableValue nestedLists(int depth)
{
    EncodableValue value = EncodableList {};
    for (int i = 1; i < depth; ++i)
        value = EncodableList { value };
    return value;
}

// Mixes scalars, typed lists, a nested map and a list used as a key, so one message passes through
// many branches of the codec.
EncodableValue givenRichValue()
{
    return EncodableMap {
        { "id", "3f9a0c1e" },
        { "revision", std::int64_t(5'000'000'000) },
        { "duration", 3000 },
        { "ratio", 0.25 },
        { "paused", false },
        { "error", nullptr },
        { "bytes", std::vector<std::uint8_t> { 1, 2, 3 } },
        { "ints", std::vector<std::int32_t> { -1, 2 } },
        { "longs", std::vector<std::int64_t> { std::int64_t(1) << 40 } },
        { "doubles", std::vector<double> { 1.5 } },
        { "floats", std::vector<float> { 0.5f } },
        { "input", EncodableMap { { "kind", "system" }, { "includeMicrophone", true } } },
        { EncodableList { 1, "x" }, EncodableList { nullptr, 2.5, "가" } },
    };
}

struct RoundTripCase
{
    const char *name;
    EncodableValue value;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// value.
void PrintTo(const RoundTripCase &c, std::ostream *out)
{
    *out << c.name;
}

class RoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(RoundTrip, DecodingTheEncodedBytesGivesTheValueBack)
{
    const EncodableValue &value = GetParam().value;
    const EncodableValue decoded = decodeMessage(encodeMessage(value));
    EXPECT_EQ(decoded, value);
    // Integers may come back narrower; equality already compares them by number.
    if (!value.toInt()) {
        EXPECT_EQ(decoded.type(), value.type());
    }
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// The closing lambda makes each name part of the test's name, so names have to be unique and keep
// to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryType, RoundTrip,
    testing::Values(RoundTripCase { "null", nullptr }, RoundTripCase { "true", true }, RoundTripCase { "false", false },
        RoundTripCase { "int32_min", std::numeric_limits<std::int32_t>::min() },
        RoundTripCase { "int32_max", std::numeric_limits<std::int32_t>::max() },
        RoundTripCase { "int64_min", std::numeric_limits<std::int64_t>::min() },
        RoundTripCase { "int64_max", std::numeric_limits<std::int64_t>::max() },
        RoundTripCase { "int64_just_past_int32", std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1 },
        RoundTripCase { "double", 3.141592653589793 }, RoundTripCase { "negative_zero", -0.0 },
        RoundTripCase { "nan", kNan }, RoundTripCase { "infinity", -kInfinity }, RoundTripCase { "empty_string", "" },
        RoundTripCase { "korean", "녹음 중입니다." },
        RoundTripCase { "leading_byte_order_mark", QString(QChar(0xFEFF)) + QStringLiteral("x") },
        RoundTripCase { "embedded_nul", QString(QChar(0)) + QStringLiteral("a") },
        RoundTripCase { "astral", QStringLiteral("😀") },
        RoundTripCase { "uint8_list", std::vector<std::uint8_t> { 0, 127, 255 } },
        RoundTripCase { "int32_list", std::vector<std::int32_t> { std::numeric_limits<std::int32_t>::min(), 0, 1 } },
        RoundTripCase { "int64_list", std::vector<std::int64_t> { std::numeric_limits<std::int64_t>::max(), -1 } },
        RoundTripCase { "float64_list", std::vector<double> { kNan, -0.0, 1e300 } },
        RoundTripCase { "float32_list", std::vector<float> { 1.5f, -std::numeric_limits<float>::infinity() } },
        RoundTripCase { "empty_typed_list", std::vector<double> {} }, RoundTripCase { "empty_list", EncodableList {} },
        RoundTripCase { "empty_map", EncodableMap {} }, RoundTripCase { "rich_map", givenRichValue() },
        RoundTripCase {
            "nested", EncodableList { EncodableList { EncodableMap { { "a", EncodableList { EncodableMap {} } } } } } },
        RoundTripCase { "deepest_allowed", nestedLists(kMaxNesting) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StandardMessageCodec, WritesTheDocumentedBytes)
{
    // Padding runs from the start of the message to a multiple of the element size: tag 06 fills
    // byte 0, so a lone double has 7 bytes before it, while an int32 list with tag and count needs
    // 2. An empty float64 list is padded as well, but the single int64 after tag 04 is not. A
    // string's size counts UTF-8 bytes, so "a가" is 1 + 3 = 4.
    const struct
    {
        EncodableValue value;
        QByteArray bytes;
    } cases[] = {
        { nullptr, hex("00") },
        { true, hex("01") },
        { false, hex("02") },
        { -2, hex("03 feffffff") },
        { std::int64_t(5), hex("03 05000000") }, // fits 32 bits, so written as int32
        { std::int64_t(1) << 32, hex("04 0000000001000000") },
        { 1.0, hex("06 00000000000000 000000000000f03f") },
        { "a가", hex("07 04 61eab080") },
        { std::vector<std::uint8_t> { 1, 2, 3 }, hex("08 03 010203") },
        { std::vector<std::int32_t> { 1, 2 }, hex("09 02 0000 01000000 02000000") },
        { std::vector<std::int64_t> { 1 }, hex("0a 01 000000000000 0100000000000000") },
        { std::vector<double> {}, hex("0b 00 000000000000") },
        { std::vector<float> { 1.0f }, hex("0e 01 0000 0000803f") },
        { EncodableMap { { "k", nullptr } }, hex("0d 01 07016b 00") },
        // A double after seven bytes needs one byte of padding, after eight none.
        { EncodableList { "ab", 1.5 }, hex("0c 02 07026162 06 00 000000000000f83f") },
        { EncodableList { 1, 1.5 }, hex("0c 02 0301000000 06 000000000000f83f") },
        { EncodableList { true, 0.5 }, hex("0c 02 01 06 00000000 000000000000e03f") },
        { EncodableList { "abc", std::vector<std::int32_t> { 7 } }, hex("0c 02 0703616263 09 01 000000 07000000") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        EXPECT_EQ(encodeMessage(c.value), c.bytes);
        EXPECT_EQ(decodeMessage(c.bytes), c.value);
    }
}

TEST(StandardMessageCodec, SizesSwitchWidthAt254And65536)
{
    // Sizes up to 253 fit in one byte, since 254 (fe) and 255 (ff) announce a two-byte or
    // four-byte size. So 254 becomes fe fe00, and 65536, the first past two bytes, becomes ff
    // 00000100.
    const struct
    {
        qsizetype length;
        QByteArray header;
    } cases[] = {
        { 253, hex("07 fd") },
        { 254, hex("07 fe fe00") },
        { 65535, hex("07 fe ffff") },
        { 65536, hex("07 ff 00000100") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const EncodableValue text = QString(c.length, QLatin1Char('x'));
        const QByteArray bytes = encodeMessage(text);
        EXPECT_EQ(bytes.left(c.header.size()), c.header);
        EXPECT_EQ(bytes.size(), c.header.size() + c.length);
        EXPECT_EQ(decodeMessage(bytes), text);

        const EncodableValue list = EncodableList(std::size_t(c.length), EncodableValue(true));
        const QByteArray listBytes = encodeMessage(list);
        // Skips the tag, which differs between string and list, and compares the size bytes alone.
        EXPECT_EQ(listBytes.mid(1, c.header.size() - 1), c.header.mid(1)) << "list counts use the same sizes";
        EXPECT_EQ(decodeMessage(listBytes), list);
    }
}

TEST(StandardMessageCodec, NestingPastTheLimitIsRefusedBothWays)
{
    EXPECT_THROW(encodeMessage(nestedLists(kMaxNesting + 1)), CodecError);

    // Built by hand because the encoder refuses such a value. The loop runs kMaxNesting + 1 times,
    // each time adding a list of one element, and the last list holds a null.
    QByteArray tooDeep;
    for (int i = 0; i <= kMaxNesting; ++i)
        tooDeep.append("\x0c\x01", 2);
    tooDeep.append('\0');
    EXPECT_THROW(decodeMessage(tooDeep), CodecError);
}

TEST(StandardMessageCodec, MalformedInputIsRefused)
{
    // The list claiming 3 elements has 2 bytes left, and an element takes at least one. c3 opens a
    // two-byte UTF-8 sequence that 28 cannot continue. The key 1 in int32 and then int64 form is a
    // duplicate, because keys compare by number.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        { "empty", {} },
        { "tag 5", hex("05") },
        { "unknown tag", hex("0f") },
        { "tag 255", hex("ff") },
        { "truncated int32", hex("03 0102") },
        { "truncated int64", hex("04 01020304") },
        { "padding past the end", hex("06") },
        { "truncated double", hex("06 00000000000000 0000") },
        { "truncated two-byte size", hex("07 fe01") },
        { "truncated four-byte size", hex("07 ff010000") },
        { "string longer than the message", hex("07 05 6162") },
        { "string of invalid UTF-8", hex("07 02 c328") },
        { "list count beyond the bytes left", hex("0c 03 0000") },
        { "huge list count", hex("0c ff ffffffff 00") },
        { "huge map count", hex("0d ff ffffffff 0000") },
        { "map missing its last value", hex("0d 01 00") },
        { "huge byte list", hex("08 ff ffffffff 00") },
        { "huge int32 list", hex("09 ff ffffffff") },
        { "huge float64 list", hex("0b ff ffffffff 000000000000") },
        { "same key twice", hex("0d 02 070161 00 070161 01") },
        { "same integer key in both widths", hex("0d 02 0301000000 00 04 0100000000000000 01") },
        { "trailing byte", hex("00 00") },
        { "trailing value", hex("0301000000 01") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decodeMessage(c.bytes), CodecError);
    }
}

TEST(StandardMessageCodec, EveryTruncationOfAMessageIsRefused)
{
    const QByteArray bytes = encodeMessage(givenRichValue());
    // The full length is left out, being the valid message. Every shorter cut fails because the
    // map states its 13 entries up front and the end of the last one is lost.
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(decodeMessage(bytes.left(length)), CodecError);
    }
}

TEST(StandardMessageCodec, AMessageClaimingHugeNestedListsIsRefusedWithinMemoryOfItsOwnSize)
{
    // The last number is the fewest bytes an element can take: one tag for a list element, a key
    // and a value for a map entry.
    for (const auto &[name, tag, bytesPerElement] : { std::tuple { "lists", '\x0c', 1 }, { "maps", '\x0d', 2 } }) {
        SCOPED_TRACE(name);
        // Each level claims as many elements as the bytes after it could hold; the innermost one holds none.
        const int levels = kMaxNesting - 1;
        // Each header is 6 bytes (tag, ff, four-byte size), and 65536 bytes follow the innermost
        // one.
        const qsizetype length = levels * 6 + (qsizetype(1) << 16);
        QByteArray bytes;
        for (int level = 1; level <= levels; ++level) {
            // Subtracting the headers up to this level gives the bytes behind it. The innermost
            // level is left with 65536, claimed as 65536 list elements or 32768 map entries, so no
            // count is larger than its data allows.
            const auto claimed = quint32((length - 6 * level) / bytesPerElement);
            bytes.append(tag).append('\xff');
            for (int shift = 0; shift < 32; shift += 8)
                bytes.append(char((claimed >> shift) & 0xFF));
        }
        // Tag 5 is unknown, so decoding stops at the first element inside the innermost level.
        bytes.append(length - bytes.size(), '\x05');

        // Created after the message is built, so building it is not counted.
        const test::AllocationLimit limit(std::size_t(bytes.size()));
        if (!limit.inForce())
            GTEST_SKIP() << "operator new is replaced by a memory checker";
        EXPECT_THROW(decodeMessage(bytes), CodecError);
        // Reserving room for the outermost claim alone would pass this bound, as an element takes
        // more space in memory than the one or two bytes allowed for it here.
        EXPECT_LT(limit.requestedBytes(), std::size_t(bytes.size()));
    }
}

} // namespace
} // namespace tavoni::channels
