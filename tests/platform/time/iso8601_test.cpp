/*
 * Tests turning instants, held as microseconds since 1970 in UTC, into ISO 8601 text and back. One
 * table of known pairs is used in both directions. Two further tables list text the parser must
 * take, compared by formatting the result again, and text it must refuse by returning nothing.
 */
#include "platform/time/iso8601.h"

#include <gtest/gtest.h>

namespace {

using namespace tavoni::time;

// One instant and its exact text; the text must be the form the formatter writes, since it is
// compared as a whole.
struct Known
{
    std::int64_t micros;
    const char *text;
};

// Values checked against an independent date library.
const Known known[] = {
    { 0, "1970-01-01T00:00:00.000Z" },
    { 1714555800000000, "2024-05-01T09:30:00.000Z" },
    { 1714555800000123, "2024-05-01T09:30:00.000123Z" },
    { 1714555800120000, "2024-05-01T09:30:00.120Z" },
    { -1, "1969-12-31T23:59:59.999999Z" },
    { 1709208000000000, "2024-02-29T12:00:00.000Z" },
    { 951782400000000, "2000-02-29T00:00:00.000Z" },
    { -2203891200000000, "1900-03-01T00:00:00.000Z" },
    { -62135596800000000, "0001-01-01T00:00:00.000Z" },
    { 253402300799999999, "9999-12-31T23:59:59.999999Z" },
};

TEST(Iso8601, FormatsUtcWithMillisecondsAndMicrosecondsOnlyWhenPresent)
{
    // The fraction has three digits when the microseconds are whole milliseconds, so 120000 gives
    // .120, and six otherwise, so 123 gives .000123.
    for (const Known &k : known)
        EXPECT_EQ(formatIso(Instant { k.micros }), QString::fromLatin1(k.text)) << k.micros;
}

TEST(Iso8601, ParsesWhatItFormats)
{
    for (const Known &k : known) {
        const auto parsed = parseIso(QString::fromLatin1(k.text));
        ASSERT_TRUE(parsed) << k.text;
        EXPECT_EQ(parsed->micros, k.micros) << k.text;
    }
}

TEST(Iso8601, YearsBeyondFourDigitsUseTheExpandedForm)
{
    // The first value lies one microsecond past the table's last entry, the second one microsecond
    // before year 1. Year 0 keeps four digits and no sign, although the parser refuses it.
    EXPECT_EQ(formatIso(Instant { 253402300800000000 }), QStringLiteral("+010000-01-01T00:00:00.000Z"));
    EXPECT_EQ(formatIso(Instant { -62135596800000000 - 1 }), QStringLiteral("0000-12-31T23:59:59.999999Z"));
}

TEST(Iso8601, AcceptsTheFormsServersSend)
{
    const struct
    {
        const char *text;
        const char *utc;
    } cases[] = {
        { "2024-05-01T09:30:00Z", "2024-05-01T09:30:00.000Z" },
        { "2024-05-01 09:30:00Z", "2024-05-01T09:30:00.000Z" },
        { "2024-05-01T09:30:00", "2024-05-01T09:30:00.000Z" },
        { "2024-05-01T09:30Z", "2024-05-01T09:30:00.000Z" },
        { "2024-05-01", "2024-05-01T00:00:00.000Z" },
        { "2024-05-01T18:30:00+09:00", "2024-05-01T09:30:00.000Z" },
        { "2024-05-01T18:30:00+0900", "2024-05-01T09:30:00.000Z" },
        { "2024-05-01T04:00:00-05:30", "2024-05-01T09:30:00.000Z" },
        { "2024-05-01T09:30:00-0000", "2024-05-01T09:30:00.000Z" },
        { "2024-05-01T01:00:00+09:00", "2024-04-30T16:00:00.000Z" },
        { "2024-03-01T08:00:00+09:00", "2024-02-29T23:00:00.000Z" },
        { "2024-05-01T09:30:00.5Z", "2024-05-01T09:30:00.500Z" },
        { "2024-05-01T09:30:00,25Z", "2024-05-01T09:30:00.250Z" },
        { "2024-05-01T09:30:00.123456Z", "2024-05-01T09:30:00.123456Z" },
        { "2024-05-01T09:30:00.123456789Z", "2024-05-01T09:30:00.123456Z" },
        { "2024-05-01T09:30:00.000999999+00:00", "2024-05-01T09:30:00.000999Z" },
        { "1969-07-20T20:17:40.000001Z", "1969-07-20T20:17:40.000001Z" },
        { "0001-01-01T00:30:00-01:00", "0001-01-01T01:30:00.000Z" },
        { "9999-12-31T23:59:59+01:00", "9999-12-31T22:59:59.000Z" },
    };
    // An offset is subtracted to reach UTC: 04:00 at -05:30 becomes 09:30. Text without a zone is
    // read as UTC. Digits past the sixth are cut, not rounded, so .000999999 stays .000999.
    for (const auto &c : cases) {
        const auto parsed = parseIso(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(formatIso(*parsed), QString::fromLatin1(c.utc)) << c.text;
    }
}

TEST(Iso8601, RefusesMalformedTextInsteadOfInventingATime)
{
    // UTF-16 literals, because one case uses full-width digits, which the parser must not take for
    // ASCII ones.
    const char16_t *const cases[] = {
        u"",
        u" ",
        u"garbage",
        u"0",
        u"2024",
        u"2024-05",
        u"24-05-01",
        u"2024-5-01",
        u"2024/05/01",
        u"0000-01-01",
        u"2024-13-01",
        u"2024-00-10",
        u"2024-02-30",
        u"2023-02-29",
        u"1900-02-29",
        u"2024-04-31",
        u"2024-05-00",
        u"2024-05-01T",
        u"2024-05-01T9:30:00Z",
        u"2024-05-01T24:00:00Z",
        u"2024-05-01T09:60:00Z",
        u"2024-05-01T09:30:60Z",
        u"2024-05-01T09Z",
        u"2024-05-01X09:30:00Z",
        u"2024-05-01T09:30:00.Z",
        u"2024-05-01T09:30:00.1234567890Z",
        u"2024-05-01T09:30:00ZZ",
        u"2024-05-01T09:30:00Z ",
        u" 2024-05-01T09:30:00Z",
        u"2024-05-01T09:30:00+09",
        u"2024-05-01T09:30:00+9:00",
        u"2024-05-01T09:30:00+24:00",
        u"2024-05-01T09:30:00+09:60",
        u"2024-05-01T09:30:00 +09:00",
        u"2024-05-01Z",
        u"２０２４-05-01",
        u"0001-01-01T00:30:00+01:00",
        u"0001-01-01T00:00:00+01:00",
        u"9999-12-31T23:59:59-01:00",
    };
    // The last three cases are well formed but leave years 1 to 9999 once the offset is applied:
    // 00:30 at +01:00 on the first day falls at 23:30 in year 0. The range therefore applies to
    // the UTC instant, not to the written date.
    for (const char16_t *text : cases)
        EXPECT_FALSE(parseIso(QStringView(text))) << QString::fromUtf16(text).toStdString();
}

} // namespace
