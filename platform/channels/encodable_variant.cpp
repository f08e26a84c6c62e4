/*
 * Converts channel values to QVariant and back, each direction switching on the type of its input
 * and calling itself for the elements of lists and maps. An error thrown for a nested element
 * therefore abandons the whole conversion, with no partial result. Typed number lists do not
 * survive a round trip as such: they become a QVariantList on the way and return as general lists.
 */
#include "platform/channels/encodable_variant.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <limits>

namespace tavoni::channels {

namespace {

template<typename T> QVariantList numbers(const std::vector<T> &elements)
{
    QVariantList list;
    list.reserve(qsizetype(elements.size()));
    // Elements keep their own C++ type here, so a float stays a float and turns into a double only
    // when it comes back through fromVariant.
    for (const T element : elements)
        list.append(QVariant::fromValue(element));
    return list;
}

// Serves QVariantMap and QVariantHash through the iterator interface they share; the hash's lack
// of order does not matter, since EncodableMap sorts the entries itself.
template<typename Map> EncodableValue mapFrom(const Map &map)
{
    EncodableMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.emplace(it.key(), fromVariant(it.value()));
    return out;
}

} // namespace

QVariant toVariant(const EncodableValue &value)
{
    using Type = EncodableValue::Type;
    switch (value.type()) {
    case Type::Null:
        // A null held in a valid QVariant; a default-constructed one would be invalid, which QML
        // sees as undefined.
        return QVariant::fromValue(nullptr);
    case Type::Bool:
        return *value.getIf<bool>();
    case Type::Int32:
        return *value.getIf<std::int32_t>();
    case Type::Int64:
        // std::int64_t is long on some platforms, so the cast makes the QVariant hold a qlonglong
        // on each of them.
        return QVariant::fromValue(static_cast<qlonglong>(*value.getIf<std::int64_t>()));
    case Type::Double:
        return *value.getIf<double>();
    case Type::String:
        return *value.getIf<QString>();
    case Type::Uint8List: {
        const auto &bytes = *value.getIf<std::vector<std::uint8_t>>();
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    }
    case Type::Int32List:
        return numbers(*value.getIf<std::vector<std::int32_t>>());
    case Type::Int64List:
        return numbers(*value.getIf<std::vector<std::int64_t>>());
    case Type::Float64List:
        return numbers(*value.getIf<std::vector<double>>());
    case Type::Float32List:
        return numbers(*value.getIf<std::vector<float>>());
    case Type::List: {
        QVariantList list;
        for (const auto &element : *value.getIf<EncodableList>())
            list.append(toVariant(element));
        return list;
    }
    case Type::Map: {
        QVariantMap map;
        for (const auto &[key, element] : *value.getIf<EncodableMap>()) {
            const auto *text = key.getIf<QString>();
            // QVariantMap keys are QStrings, so an integer key 1 is refused rather than turned
            // into "1".
            if (!text)
                throw VariantConversionError("a map with a key that is not a string has no QVariant form");
            map.insert(*text, toVariant(element));
        }
        return map;
    }
    }
    return {};
}

EncodableValue fromVariant(const QVariant &variant)
{
    if (!variant.isValid() || variant.metaType().id() == QMetaType::Nullptr)
        return {};
    switch (variant.metaType().id()) {
    case QMetaType::Bool:
        return variant.toBool();
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
        return variant.toInt();
    // These may not fit an int: the unsigned 4294967295 is beyond its range, so the whole group
    // becomes int64, even a qlonglong holding 5.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return static_cast<std::int64_t>(variant.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = variant.toULongLong();
        // Checked before the cast, which would turn 9223372036854775808 into a negative number.
        if (number > qulonglong(std::numeric_limits<std::int64_t>::max()))
            throw VariantConversionError("an unsigned number beyond the signed 64-bit range");
        return static_cast<std::int64_t>(number);
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return variant.toDouble();
    case QMetaType::QString:
        return variant.toString();
    case QMetaType::QByteArray: {
        const QByteArray bytes = variant.toByteArray();
        return std::vector<std::uint8_t>(bytes.cbegin(), bytes.cend());
    }
    case QMetaType::QStringList: {
        EncodableList list;
        for (const QString &text : variant.toStringList())
            list.emplace_back(text);
        return list;
    }
    case QMetaType::QVariantList: {
        EncodableList list;
        for (const QVariant &element : variant.toList())
            list.push_back(fromVariant(element));
        return list;
    }
    case QMetaType::QVariantMap:
        return mapFrom(variant.toMap());
    case QMetaType::QVariantHash:
        return mapFrom(variant.toHash());
    default:
        // name() can return null, and appending a null pointer to a std::string is undefined
        // behaviour.
        throw VariantConversionError(std::string("no channel value for a QVariant of type ")
            + (variant.metaType().name() ? variant.metaType().name() : "unknown"));
    }
}

} // namespace tavoni::channels
