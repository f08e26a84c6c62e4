/*
 * Converts channel values to Qt JSON and back, recursing through lists and maps, so nested data
 * costs call depth. The two directions are not exact inverses: an Int32 returns as 64 bits wide, a
 * Double loses its fraction, and a typed list returns as null. An exception from a nested element
 * leaves the whole conversion, so the caller never receives a half-built tree.
 */
#include "host/recording/encodable_json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <stdexcept>

namespace tavoni {

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

/// 2^63: the first double past the int64 range.
constexpr double kInt64Limit = 9'223'372'036'854'775'808.0;

std::int64_t integerOf(const QJsonValue &json)
{
    // An integer the parser kept exactly (two different fallbacks agree only when there is a value).
    const qint64 exact = json.toInteger(0);
    // 5 gives 5 under both fallbacks and is returned, and so is a stored 0; 2.5 gives 0 and then
    // 1, so it goes on to the double path.
    if (exact == json.toInteger(1))
        return exact;
    const double number = json.toDouble();
    // The bounds differ because -2^63 fits an int64 and 2^63 does not. The test must precede the
    // cast, which is undefined for a double out of range.
    if (!std::isfinite(number) || number >= kInt64Limit || number < -kInt64Limit)
        throw std::out_of_range("number out of the int64 range");
    return static_cast<std::int64_t>(std::trunc(number));
}

} // namespace

QJsonValue encodableToJson(const EncodableValue &value)
{
    switch (value.type()) {
    case EncodableValue::Type::Null:
        return QJsonValue(QJsonValue::Null);
    case EncodableValue::Type::Bool:
        return QJsonValue(*value.getIf<bool>());
    case EncodableValue::Type::Int32:
    case EncodableValue::Type::Int64:
        return QJsonValue(qint64(*value.toInt()));
    case EncodableValue::Type::Double: {
        const double number = *value.getIf<double>();
        return std::isfinite(number) ? QJsonValue(number) : QJsonValue(QJsonValue::Null);
    }
    case EncodableValue::Type::String:
        return QJsonValue(*value.getIf<QString>());
    case EncodableValue::Type::List: {
        QJsonArray array;
        for (const EncodableValue &element : *value.getIf<EncodableList>())
            array.append(encodableToJson(element));
        return array;
    }
    case EncodableValue::Type::Map: {
        QJsonObject object;
        for (const auto &[key, element] : *value.getIf<EncodableMap>()) {
            const QString *text = key.getIf<QString>();
            if (!text)
                throw std::invalid_argument("map key is not text");
            object.insert(*text, encodableToJson(element));
        }
        return object;
    }
    case EncodableValue::Type::Uint8List:
    case EncodableValue::Type::Int32List:
    case EncodableValue::Type::Int64List:
    case EncodableValue::Type::Float64List:
    case EncodableValue::Type::Float32List:
        // Naming the typed lists instead of using a default label lets a compiler warn when a
        // newly added type is not handled.
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

EncodableValue jsonToEncodable(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return EncodableValue(json.toBool());
    case QJsonValue::Double:
        return EncodableValue(integerOf(json));
    case QJsonValue::String:
        return EncodableValue(json.toString());
    case QJsonValue::Array: {
        EncodableList list;
        for (const QJsonValue &element : json.toArray())
            list.push_back(jsonToEncodable(element));
        return EncodableValue(std::move(list));
    }
    case QJsonValue::Object: {
        EncodableMap map;
        // The named copy keeps begin() and end() on one object; calling toObject() for each would
        // compare iterators of two different temporaries.
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            map.emplace(EncodableValue(it.key()), jsonToEncodable(it.value()));
        return EncodableValue(std::move(map));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Undefined, which Qt gives for a missing key, ends up as the same null value as a written
    // null.
    return EncodableValue();
}

} // namespace tavoni
