/*
 * Gives channel values one total order and reads them by type and by key. Ordering and equality
 * both rest on compareValues, which ranks two values by kind, then compares their contents and
 * calls itself through the list and map helpers for nested values. The typed readers report a
 * mismatch as nullopt, and operator[] falls back to a shared null value, so lookups can be chained
 * through absent levels.
 */
#include "platform/channels/encodable_value.h"

#include <algorithm>
#include <compare>

namespace tavoni::channels {

namespace {

std::strong_ordering compareValues(const EncodableValue &a, const EncodableValue &b);

// Integers of both widths are one kind, so an int64 holding a small number meets the int32 the codec turns it into.
int kindRank(EncodableValue::Type type)
{
    // The rank is the position in Type, so 5 as int32 and 5 as int64 meet at rank 2 while 5.0 has
    // rank 4: an integer sorts before a double and never equals one.
    return static_cast<int>(type == EncodableValue::Type::Int64 ? EncodableValue::Type::Int32 : type);
}

template<typename T> std::strong_ordering compareScalars(const T &a, const T &b)
{
    // A plain <=> on floating point gives a partial ordering, in which a NaN is unordered; it
    // would not convert to the return type.
    if constexpr (std::is_floating_point_v<T>)
        return std::strong_order(a, b);
    else
        return a <=> b;
}

template<typename T> std::strong_ordering compareVectors(const std::vector<T> &a, const std::vector<T> &b)
{
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(), compareScalars<T>);
}

std::strong_ordering compareLists(const EncodableList &a, const EncodableList &b)
{
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(), compareValues);
}

std::strong_ordering compareMaps(const EncodableMap &a, const EncodableMap &b)
{
    // Both maps iterate in key order, so two maps with the same entries compare equal however they
    // were filled.
    return std::lexicographical_compare_three_way(
        a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
            const auto keys = compareValues(x.first, y.first);
            return keys != 0 ? keys : compareValues(x.second, y.second);
        });
}

std::strong_ordering compareValues(const EncodableValue &a, const EncodableValue &b)
{
    using Type = EncodableValue::Type;
    // Past this check both values are of the same kind, which is why the getIf results below are
    // dereferenced unchecked; integer widths may still differ, so that case goes through toInt.
    if (const auto kinds = kindRank(a.type()) <=> kindRank(b.type()); kinds != 0)
        return kinds;
    switch (a.type()) {
    case Type::Null:
        return std::strong_ordering::equal;
    case Type::Bool:
        return *a.getIf<bool>() <=> *b.getIf<bool>();
    case Type::Int32:
    case Type::Int64:
        return *a.toInt() <=> *b.toInt();
    case Type::Double:
        return std::strong_order(*a.getIf<double>(), *b.getIf<double>());
    case Type::String:
        return QString::compare(*a.getIf<QString>(), *b.getIf<QString>()) <=> 0;
    case Type::Uint8List:
        return compareVectors(*a.getIf<std::vector<std::uint8_t>>(), *b.getIf<std::vector<std::uint8_t>>());
    case Type::Int32List:
        return compareVectors(*a.getIf<std::vector<std::int32_t>>(), *b.getIf<std::vector<std::int32_t>>());
    case Type::Int64List:
        return compareVectors(*a.getIf<std::vector<std::int64_t>>(), *b.getIf<std::vector<std::int64_t>>());
    case Type::Float64List:
        return compareVectors(*a.getIf<std::vector<double>>(), *b.getIf<std::vector<double>>());
    case Type::Float32List:
        return compareVectors(*a.getIf<std::vector<float>>(), *b.getIf<std::vector<float>>());
    case Type::List:
        return compareLists(*a.getIf<EncodableList>(), *b.getIf<EncodableList>());
    case Type::Map:
        return compareMaps(*a.getIf<EncodableMap>(), *b.getIf<EncodableMap>());
    }
    return std::strong_ordering::equal;
}

const EncodableValue &nullValue()
{
    // Static because operator[] returns a reference, which must outlive the call when the key is
    // missing.
    static const EncodableValue value;
    return value;
}

} // namespace

bool EncodableLess::operator()(const EncodableValue &a, const EncodableValue &b) const
{
    return compareValues(a, b) < 0;
}

bool operator==(const EncodableValue &a, const EncodableValue &b)
{
    return compareValues(a, b) == 0;
}

std::optional<bool> EncodableValue::toBool() const
{
    if (const auto *value = getIf<bool>())
        return *value;
    return std::nullopt;
}

std::optional<std::int64_t> EncodableValue::toInt() const
{
    if (const auto *value = getIf<std::int32_t>())
        return *value;
    if (const auto *value = getIf<std::int64_t>())
        return *value;
    return std::nullopt;
}

std::optional<double> EncodableValue::toDouble() const
{
    if (const auto *value = getIf<double>())
        return *value;
    // Beyond 2^53 the conversion may round: 9007199254740993 becomes 9007199254740992.
    if (const auto integer = toInt())
        return static_cast<double>(*integer);
    return std::nullopt;
}

std::optional<QString> EncodableValue::toString() const
{
    if (const auto *value = getIf<QString>())
        return *value;
    return std::nullopt;
}

const EncodableValue &EncodableValue::operator[](QStringView key) const
{
    const auto *map = getIf<EncodableMap>();
    if (!map)
        return nullValue();
    const auto found = map->find(EncodableValue(key.toString()));
    // A found entry is returned by reference into this value's map, so it must not be used after
    // that entry is gone.
    return found == map->end() ? nullValue() : found->second;
}

bool EncodableValue::contains(QStringView key) const
{
    const auto *map = getIf<EncodableMap>();
    return map && map->contains(EncodableValue(key.toString()));
}

QString EncodableValue::stringAt(QStringView key, const QString &fallback) const
{
    // Nothing is converted: a key holding the integer 5 gives the fallback, not "5", while an
    // empty string that is present is returned as it is.
    const auto *value = (*this)[key].getIf<QString>();
    return value ? *value : fallback;
}

} // namespace tavoni::channels
