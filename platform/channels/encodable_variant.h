#pragma once

#include "platform/channels/encodable_value.h"

#include <QVariant>

#include <stdexcept>

namespace tavoni::channels {

/// A value with no counterpart on the other side of the conversion.
class VariantConversionError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

/// For QML and Qt models: null becomes a null QVariant, integers int or qlonglong, bytes a QByteArray, the other
/// typed lists and lists a QVariantList, maps a QVariantMap. Throws VariantConversionError for a map key that is
/// not a string.
QVariant toVariant(const EncodableValue &value);

/// The reverse, for the types QML and Qt hand out: null and invalid, bool, the integer types (an unsigned 64-bit
/// number above the signed range throws), float and double, QString, QByteArray, QStringList, QVariantList,
/// QVariantMap and QVariantHash. Any other type throws VariantConversionError.
EncodableValue fromVariant(const QVariant &variant);

} // namespace tavoni::channels
