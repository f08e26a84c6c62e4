/*
 * Checks the value type behind the channels: how it is built from C++ types, read by string key,
 * compared, used as a map key and turned into a QVariant and back. Comparison carries much of the
 * weight, because it takes integers by number across widths and floating values by how they
 * encode. The map lookups and the QVariant trip are judged through that same comparison.
 */
#include "platform/channels/encodable_value.h"
#include "platform/channels/encodable_variant.h"
#include "tests/platform/channels/value_printer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <limits>

namespace tavoni::channels {
namespace {

// Holds entries of the kinds the string-keyed accessors read, plus a null one; 10'000'000'000 is
// past the 32-bit range, so intAt has to read both integer widths.
EncodableValue givenArguments()
{
    return EncodableMap {
        { "title", "강의 녹음" },
        { "small", std::int32_t(7) },
        { "large", std::int64_t(10'000'000'000) },
        { "ratio", 0.5 },
        { "flag", true },
        { "nothing", nullptr },
        { "input", EncodableMap { { "kind", "system" } } },
        { "items", EncodableList { 1, 2 } },
    };
}

TEST(EncodableValue, StringKeyedAccessorsReadEachKindAndTreatMissingAsNull)
{
    const EncodableValue args = givenArguments();

    EXPECT_EQ(args.stringAt(u"title"), QStringLiteral("강의 녹음"));
    EXPECT_EQ(args.intAt(u"small"), 7);
    EXPECT_EQ(args.intAt(u"large"), 10'000'000'000);
    EXPECT_EQ(args.doubleAt(u"ratio"), 0.5);
    EXPECT_EQ(args.doubleAt(u"small"), 7.0) << "an integer is a number too";
    EXPECT_EQ(args.boolAt(u"flag"), true);
    ASSERT_NE(args.mapAt(u"input"), nullptr);
    EXPECT_EQ(args[u"input"].stringAt(u"kind"), QStringLiteral("system"));
    ASSERT_NE(args.listAt(u"items"), nullptr);
    EXPECT_EQ(args.listAt(u"items")->size(), 2u);

    // An entry holding null and an absent key both read as null, so contains is what tells them
    // apart.
    EXPECT_TRUE(args.contains(u"nothing"));
    EXPECT_TRUE(args[u"nothing"].isNull());
    EXPECT_FALSE(args.contains(u"absent"));
    EXPECT_TRUE(args[u"absent"].isNull());
    EXPECT_EQ(args.stringAt(u"absent", QStringLiteral("기본")), QStringLiteral("기본"));
    EXPECT_EQ(args.intAt(u"ratio"), std::nullopt) << "a double is not read as an integer";
    EXPECT_EQ(args.intAt(u"title"), std::nullopt);
    EXPECT_EQ(args.boolAt(u"small"), std::nullopt);
    EXPECT_EQ(args.stringAt(u"small"), QString());
    EXPECT_EQ(args.mapAt(u"items"), nullptr);
    EXPECT_TRUE(EncodableValue(EncodableList { 1 })[u"title"].isNull()) << "a list has no keys";
}

TEST(EncodableValue, IntegerConstructorsPickTheWidthByType)
{
    EXPECT_EQ(EncodableValue(short(-3)).type(), EncodableValue::Type::Int32);
    EXPECT_EQ(EncodableValue(42).type(), EncodableValue::Type::Int32);
    EXPECT_EQ(EncodableValue(42u).type(), EncodableValue::Type::Int64) << "an unsigned 32-bit number may not fit";
    EXPECT_EQ(EncodableValue(qint64(42)).type(), EncodableValue::Type::Int64);
    EXPECT_EQ(EncodableValue(qsizetype(42)).type(), EncodableValue::Type::Int64);
    EXPECT_EQ(EncodableValue(true).type(), EncodableValue::Type::Bool);
    // A string literal turns into bool by a built-in conversion, which C++ prefers over one
    // through a class, so without an overload for it the text would be stored as true.
    EXPECT_EQ(EncodableValue("text").type(), EncodableValue::Type::String);
}

TEST(EncodableValue, EqualityFollowsWhatEncodesAlike)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(EncodableValue(std::int32_t(5)), EncodableValue(std::int64_t(5)));
    EXPECT_NE(EncodableValue(5), EncodableValue(5.0));
    // Plain double comparison gives the opposite answer on both this line and the next: NaN
    // differs from itself, and 0.0 equals -0.0 although their sign bits differ.
    EXPECT_EQ(EncodableValue(nan), EncodableValue(nan));
    EXPECT_NE(EncodableValue(0.0), EncodableValue(-0.0));
    EXPECT_NE(EncodableValue(true), EncodableValue(1));
    EXPECT_NE(EncodableValue(EncodableList {}), EncodableValue(EncodableMap {}));
    EXPECT_NE(EncodableValue(std::vector<std::int32_t> { 1 }), EncodableValue(std::vector<std::int64_t> { 1 }));
    EXPECT_EQ(EncodableValue(std::vector<double> { nan }), EncodableValue(std::vector<double> { nan }));
}

TEST(EncodableValue, AnyValueCanBeAMapKey)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EncodableMap map {
        { nullptr, "null" },
        { std::int64_t(1), "one" },
        { nan, "nan" },
        { EncodableList { "a", 1 }, "list" },
        { EncodableMap { { "k", 1 } }, "map" },
    };
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(map.at(std::int32_t(1)), EncodableValue("one")) << "keys match by number across widths";
    // NaN is unequal to itself under ==, so finding it again needs the value type's own
    // comparison.
    EXPECT_EQ(map.at(nan), EncodableValue("nan"));
    EXPECT_EQ(map.at(EncodableList { "a", 1 }), EncodableValue("list"));
    EXPECT_EQ(map.at(EncodableMap { { "k", 1 } }), EncodableValue("map"));
    EXPECT_EQ(map.at(nullptr), EncodableValue("null"));
    EXPECT_FALSE(map.contains(EncodableList { "a", 2 }));
}

TEST(EncodableVariant, ConvertsBothWaysForTheTypesQmlUses)
{
    const EncodableValue value = EncodableMap {
        { "text", "가" },
        { "int", 3 },
        { "long", std::int64_t(1) << 40 },
        { "double", 2.5 },
        { "flag", false },
        { "nothing", nullptr },
        { "bytes", std::vector<std::uint8_t> { 1, 2 } },
        { "list", EncodableList { 1, "b", EncodableMap { { "c", true } } } },
    };

    const QVariant variant = toVariant(value);
    const QVariantMap map = variant.toMap();
    EXPECT_EQ(map.value("text").toString(), QStringLiteral("가"));
    EXPECT_EQ(map.value("long").toLongLong(), qlonglong(1) << 40);
    EXPECT_EQ(map.value("bytes").toByteArray(), QByteArray("\x01\x02", 2));
    EXPECT_TRUE(map.value("nothing").isNull());
    EXPECT_EQ(map.value("list").toList().at(2).toMap().value("c"), QVariant(true));

    // The trip back is compared by number, so an integer may change width on the way without
    // failing here.
    EXPECT_EQ(fromVariant(variant), value);
    EXPECT_EQ(toVariant(std::vector<double> { 1.5, 2 }).toList(), (QVariantList { 1.5, 2.0 }));
    EXPECT_EQ(fromVariant(QStringList { "a", "b" }), EncodableValue(EncodableList { "a", "b" }));
    // 7 fits a signed 64-bit integer, so the unsigned type is accepted; the largest qulonglong,
    // 2^64 - 1, does not fit and is refused in the test below.
    EXPECT_EQ(fromVariant(QVariant::fromValue(qulonglong(7))), EncodableValue(7));
    EXPECT_TRUE(fromVariant(QVariant()).isNull());
}

TEST(EncodableVariant, RefusesWhatHasNoCounterpart)
{
    // QVariantMap has QString keys, so the integer key 1 has no place in it.
    EXPECT_THROW(toVariant(EncodableMap { { 1, "one" } }), VariantConversionError);
    // The variant holds a QDateTime, though a null one, so it is refused for its type and not read
    // as null the way an empty QVariant is.
    EXPECT_THROW(fromVariant(QDateTime()), VariantConversionError);
    EXPECT_THROW(fromVariant(QVariant::fromValue(std::numeric_limits<qulonglong>::max())), VariantConversionError);
    EXPECT_THROW(fromVariant(QVariantList { 1, QDateTime() }), VariantConversionError) << "inside a list too";
}

} // namespace
} // namespace tavoni::channels
