#pragma once

#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace tavoni::channels {

class EncodableValue;

/// Orders channel values so any value can be a map key: by kind first, integers by number whatever their width,
/// doubles by their total order (NaN and -0.0 included), containers element by element.
struct EncodableLess
{
    bool operator()(const EncodableValue &a, const EncodableValue &b) const;
};

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue, EncodableLess>;

/// One value crossing a method channel: what the standard message codec can carry.
class EncodableValue
{
public:
    enum class Type {
        Null,
        Bool,
        Int32,
        Int64,
        Double,
        String,
        Uint8List,
        Int32List,
        Int64List,
        Float64List,
        List,
        Map,
        Float32List,
    };

    // The alternatives follow Type, so index() and Type agree.
    using Variant = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, QString,
        std::vector<std::uint8_t>, std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<double>,
        EncodableList, EncodableMap, std::vector<float>>;

    EncodableValue() = default;
    EncodableValue(std::nullptr_t) { }
    EncodableValue(bool value)
        : m_value(value)
    {
    }
    /// Integers up to 32 bits hold an int32, wider ones an int64 (whatever the number: the codec narrows).
    template<std::integral T>
    requires(!std::same_as<T, bool>) EncodableValue(T value)
    {
        static_assert(std::is_signed_v<T> || sizeof(T) < 8, "a channel integer is at most a signed 64-bit one");
        if constexpr (sizeof(T) < 4 || (std::is_signed_v<T> && sizeof(T) == 4))
            m_value = static_cast<std::int32_t>(value);
        else
            m_value = static_cast<std::int64_t>(value);
    }
    EncodableValue(double value)
        : m_value(value)
    {
    }
    EncodableValue(QString value)
        : m_value(std::move(value))
    {
    }
    EncodableValue(const char *utf8)
        : m_value(QString::fromUtf8(utf8))
    {
    }
    EncodableValue(std::vector<std::uint8_t> value)
        : m_value(std::move(value))
    {
    }
    EncodableValue(std::vector<std::int32_t> value)
        : m_value(std::move(value))
    {
    }
    EncodableValue(std::vector<std::int64_t> value)
        : m_value(std::move(value))
    {
    }
    EncodableValue(std::vector<double> value)
        : m_value(std::move(value))
    {
    }
    EncodableValue(std::vector<float> value)
        : m_value(std::move(value))
    {
    }
    EncodableValue(EncodableList value)
        : m_value(std::move(value))
    {
    }
    EncodableValue(EncodableMap value)
        : m_value(std::move(value))
    {
    }

    Type type() const { return static_cast<Type>(m_value.index()); }
    const Variant &variant() const { return m_value; }

    template<typename T> bool holds() const { return std::holds_alternative<T>(m_value); }
    /// The alternative T or nullptr: for callers that want no copy.
    template<typename T> const T *getIf() const { return std::get_if<T>(&m_value); }

    bool isNull() const { return type() == Type::Null; }
    bool isMap() const { return type() == Type::Map; }
    bool isList() const { return type() == Type::List; }

    std::optional<bool> toBool() const;
    /// An integer of either width: peers pick the width by magnitude, so readers must take both.
    std::optional<std::int64_t> toInt() const;
    /// Any number: a double, or an integer widened to one.
    std::optional<double> toDouble() const;
    std::optional<QString> toString() const;

    /// Arguments and results are maps with text keys; these read one entry. An absent key, a value that is not
    /// a map and a key holding null all read as null.
    const EncodableValue &operator[](QStringView key) const;
    bool contains(QStringView key) const;
    QString stringAt(QStringView key, const QString &fallback = {}) const;
    std::optional<std::int64_t> intAt(QStringView key) const { return (*this)[key].toInt(); }
    std::optional<double> doubleAt(QStringView key) const { return (*this)[key].toDouble(); }
    std::optional<bool> boolAt(QStringView key) const { return (*this)[key].toBool(); }
    const EncodableMap *mapAt(QStringView key) const { return (*this)[key].getIf<EncodableMap>(); }
    const EncodableList *listAt(QStringView key) const { return (*this)[key].getIf<EncodableList>(); }

    /// Integers are equal by number whatever their width, doubles when they are the same double (a NaN equals
    /// itself, -0.0 differs from 0.0): equal values are exactly those that encode alike.
    friend bool operator==(const EncodableValue &a, const EncodableValue &b);

private:
    Variant m_value;
};

} // namespace tavoni::channels
