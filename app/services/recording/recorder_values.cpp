/*
 * Reads single fields out of the recorder's maps with different degrees of strictness.
 * optionalText and optionalWhole treat null as none and hand any other mismatch to wrongKind,
 * which throws. exactlyTrue and textForm accept every kind of value and do not report a mismatch,
 * so they suit fields that must not fail a whole record.
 */
#include "app/services/recording/recorder_values.h"

#include "app/core/format_error.h"

#include <cmath>

namespace tavoni::recorder {

namespace {

using channels::EncodableValue;

// Being noreturn lets the readers below end with this call instead of a return statement.
[[noreturn]] void wrongKind(QStringView key, const char *wanted)
{
    throw FormatError(QStringLiteral("녹음 상태의 \"%1\" 값은 %2이어야 합니다.").arg(key, QString::fromUtf8(wanted)));
}

} // namespace

std::optional<QString> optionalText(const EncodableValue &map, QStringView key)
{
    const EncodableValue &value = map[key];
    if (value.isNull())
        return std::nullopt;
    if (const QString *text = value.getIf<QString>())
        return *text;
    wrongKind(key, "글자");
}

std::optional<std::int64_t> optionalWhole(const EncodableValue &map, QStringView key)
{
    const EncodableValue &value = map[key];
    if (value.isNull())
        return std::nullopt;
    // Integers are taken first, so they never pass through a double, which cannot hold every value
    // above 2^53 exactly.
    if (const std::optional<std::int64_t> whole = value.toInt())
        return whole;
    // Truncation drops the fraction on either side of zero: 2.9 gives 2 and -2.9 gives -2.
    if (const double *number = value.getIf<double>()) {
        // 2^63 itself is past the range; below it every double converts exactly after truncation.
        if (std::isfinite(*number) && std::fabs(*number) < 9223372036854775808.0)
            return std::int64_t(std::trunc(*number));
    }
    wrongKind(key, "숫자");
}

bool exactlyTrue(const EncodableValue &map, QStringView key)
{
    const bool *flag = map[key].getIf<bool>();
    return flag && *flag;
}

std::optional<QString> textForm(const EncodableValue &value)
{
    switch (value.type()) {
    case EncodableValue::Type::Null:
        return std::nullopt;
    case EncodableValue::Type::String:
        return *value.getIf<QString>();
    case EncodableValue::Type::Bool:
        return *value.getIf<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case EncodableValue::Type::Int32:
    case EncodableValue::Type::Int64:
        return QString::number(*value.toInt());
    case EncodableValue::Type::Double:
        // QString::number keeps six significant digits by default, so 1234567.0 is written as
        // "1.23457e+06".
        return QString::number(*value.getIf<double>());
    case EncodableValue::Type::List: {
        QStringList items;
        // Items are written by recursion, and a nested null becomes the word "null" where a
        // top-level one gives none. Texts are not quoted, so the list 1, null, "a" reads "[1,
        // null, a]".
        for (const EncodableValue &item : *value.getIf<channels::EncodableList>())
            items.append(textForm(item).value_or(QStringLiteral("null")));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case EncodableValue::Type::Map: {
        QStringList entries;
        for (const auto &[key, item] : *value.getIf<channels::EncodableMap>())
            entries.append(textForm(key).value_or(QStringLiteral("null")) + QStringLiteral(": ")
                + textForm(item).value_or(QStringLiteral("null")));
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    default:
        // Typed number lists: rare in an error field, and their items say nothing to a reader.
        return QStringLiteral("[…]");
    }
}

} // namespace tavoni::recorder
