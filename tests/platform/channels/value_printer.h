/*
 * Turns encodable values and byte arrays into text, so that a failed expectation shows what was
 * compared. Scalars are marked by type, and lists and maps call the same function again for each
 * element, so nested values print in full. Everything goes to the stream that gtest passes in.
 */
#pragma once

#include "platform/channels/encodable_value.h"

#include <QByteArray>

#include <ostream>

namespace tavoni::channels {

// Readable failure messages: gtest finds these by argument-dependent lookup.

inline void PrintTo(const EncodableValue &value, std::ostream *out)
{
    using Type = EncodableValue::Type;
    const auto printNumbers = [out](const auto &elements) {
        *out << '[';
        // The unary plus promotes std::uint8_t to int: byte 65 prints as 65, where the bare
        // element would print as the character A.
        for (std::size_t i = 0; i < elements.size(); ++i)
            *out << (i ? ", " : "") << +elements[i];
        *out << ']';
    };
    switch (value.type()) {
    case Type::Null:
        *out << "null";
        break;
    case Type::Bool:
        *out << (*value.getIf<bool>() ? "true" : "false");
        break;
    case Type::Int32:
        *out << *value.getIf<std::int32_t>();
        break;
    // Int32 5 prints as 5, Int64 5 as 5L and Double 5 as 5d, so a mismatch in type alone is
    // visible.
    case Type::Int64:
        *out << *value.getIf<std::int64_t>() << "L";
        break;
    case Type::Double:
        *out << *value.getIf<double>() << "d";
        break;
    case Type::String:
        *out << '"' << value.getIf<QString>()->toStdString() << '"';
        break;
    case Type::Uint8List:
        printNumbers(*value.getIf<std::vector<std::uint8_t>>());
        break;
    case Type::Int32List:
        printNumbers(*value.getIf<std::vector<std::int32_t>>());
        break;
    case Type::Int64List:
        printNumbers(*value.getIf<std::vector<std::int64_t>>());
        break;
    case Type::Float64List:
        printNumbers(*value.getIf<std::vector<double>>());
        break;
    case Type::Float32List:
        printNumbers(*value.getIf<std::vector<float>>());
        break;
    case Type::List: {
        *out << '[';
        bool first = true;
        for (const auto &element : *value.getIf<EncodableList>()) {
            *out << (first ? "" : ", ");
            PrintTo(element, out);
            first = false;
        }
        *out << ']';
        break;
    }
    case Type::Map: {
        *out << '{';
        bool first = true;
        for (const auto &[key, element] : *value.getIf<EncodableMap>()) {
            *out << (first ? "" : ", ");
            PrintTo(key, out);
            *out << ": ";
            PrintTo(element, out);
            first = false;
        }
        *out << '}';
        break;
    }
    }
}

} // namespace tavoni::channels

// Lookup by argument needs this overload in the namespace of QByteArray, which is not the global
// one when Qt is built with its own. Bytes 0x01 0xff print as 01 ff.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << bytes.toHex(' ').toStdString();
}
QT_END_NAMESPACE
