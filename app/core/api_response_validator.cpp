/*
 * Reads typed fields out of one decoded reply map. The readers fetch through present(), which
 * folds a missing key and a JSON null into an invalid QVariant, and then check the type of what is
 * left. The strict readers throw, mostly through failMissing and failType, which never return, so
 * the code after such a call runs only with a usable value. The lenient readers turn the same
 * cases into a fallback. No reader changes the map, so they can be called in any order.
 */
#include "app/core/api_response_validator.h"

#include "app/core/json_value.h"
#include "platform/time/iso8601.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tavoni {

namespace {

QString quoted(const QString &key)
{
    return QLatin1Char('"') + key + QLatin1Char('"');
}

// Cuts toward zero; values past the 64-bit range saturate instead of overflowing.
qint64 truncated(const QVariant &number)
{
    // Integers skip the double path: a double has 53 bits of precision and would turn
    // 9007199254740993 into 9007199254740992.
    if (isJsonInteger(number))
        return number.toLongLong();
    const double value = std::trunc(number.toDouble());
    if (std::isnan(value))
        return 0;
    // The bound is a power of two and so exact as a double, which the largest qint64 is not. Hence
    // the uneven tests: 2^63 itself is already too large, while -2^63 still fits and reaches the
    // cast. Casting a value outside the range would be undefined behaviour.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

} // namespace

// m_what is built by toString(), which reads m_message, so m_message must stay declared before it.
// Keeping the bytes as a member lets what() hand out a pointer that lives as long as the
// exception.
ApiValidationException::ApiValidationException(QString message, QString diagnosticMessage)
    : m_message(std::move(message))
    , m_diagnosticMessage(std::move(diagnosticMessage))
    , m_what(toString().toUtf8())
{
}

QString ApiValidationException::toString() const
{
    return QStringLiteral("ApiValidationException: ") + m_message;
}

ApiResponseValidator::ApiResponseValidator(QVariantMap json, QString context)
    : m_json(std::move(json))
    , m_context(std::move(context))
{
}

QVariant ApiResponseValidator::operator[](const QString &key) const
{
    return present(key);
}

QVariant ApiResponseValidator::present(const QString &key) const
{
    const QVariant value = m_json.value(key);
    return isJsonNull(value) ? QVariant() : value;
}

void ApiResponseValidator::failMissing(const QString &key) const
{
    const QString text = m_context + QStringLiteral(": 필수 필드 ") + quoted(key) + QStringLiteral(" 누락");
    throw ApiValidationException(text, text);
}

void ApiResponseValidator::failType(const QString &key, const char *expected, const QVariant &found) const
{
    // Only the type name of the found value goes into the text, not the value, so the same text
    // serves as message and as diagnostic.
    const QString text = m_context + QStringLiteral(": ") + quoted(key) + QStringLiteral(" 타입 불일치 (expected: ")
        + QLatin1String(expected) + QStringLiteral(", got: ") + jsonTypeName(found) + QLatin1Char(')');
    throw ApiValidationException(text, text);
}

QString ApiResponseValidator::requireString(const QString &key) const
{
    const QVariant value = present(key);
    if (!value.isValid())
        failMissing(key);
    if (value.typeId() != QMetaType::QString)
        failType(key, "String", value);
    return value.toString();
}

qint64 ApiResponseValidator::requireInt(const QString &key) const
{
    const QVariant value = present(key);
    if (!value.isValid())
        failMissing(key);
    if (!isJsonNumber(value))
        failType(key, "int", value);
    return truncated(value);
}

double ApiResponseValidator::requireDouble(const QString &key) const
{
    const QVariant value = present(key);
    if (!value.isValid())
        failMissing(key);
    if (!isJsonNumber(value))
        failType(key, "num", value);
    return value.toDouble();
}

time::Instant ApiResponseValidator::requireDateTime(const QString &key) const
{
    const QVariant value = present(key);
    if (!value.isValid())
        failMissing(key);
    if (value.typeId() == QMetaType::QString) {
        if (const auto parsed = time::parseIso(value.toString()))
            return *parsed;
    }
    // Reached both by a text that does not parse and by a value that is no text at all. The raw
    // value is appended to the message alone; the diagnostic ends before it.
    const QString diagnostic = m_context + QStringLiteral(": ") + quoted(key) + QStringLiteral(" 날짜 파싱 실패");
    throw ApiValidationException(
        diagnostic + QStringLiteral(" (value: ") + jsonText(value) + QLatin1Char(')'), diagnostic);
}

QString ApiResponseValidator::optString(const QString &key, const QString &fallback) const
{
    const QVariant value = present(key);
    return value.isValid() ? jsonText(value) : fallback;
}

qint64 ApiResponseValidator::optInt(const QString &key) const
{
    const QVariant value = present(key);
    // A missing key needs no test of its own, since an invalid QVariant is not a number and gives
    // 0 too. 7.9 gives 7 and -7.9 gives -7.
    return isJsonNumber(value) ? truncated(value) : 0;
}

double ApiResponseValidator::optDouble(const QString &key) const
{
    const QVariant value = present(key);
    if (!isJsonNumber(value))
        return 0.0;
    const double fraction = value.toDouble();
    // NaN is sorted out first because std::clamp compares, and every comparison with NaN is false,
    // so it would come back unchanged. 1.7 becomes 1.0 and -0.2 becomes 0.0.
    return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
}

std::optional<time::Instant> ApiResponseValidator::optDateTime(const QString &key) const
{
    const QVariant value = present(key);
    // Missing, null and non-text values all leave here, because an invalid QVariant does not have
    // the string type either.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return time::parseIso(value.toString());
}

std::optional<QString> ApiResponseValidator::nullableString(const QString &key) const
{
    const QVariant value = present(key);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        failType(key, "String?", value);
    return value.toString();
}

std::optional<bool> ApiResponseValidator::nullableBool(const QString &key) const
{
    const QVariant value = present(key);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() != QMetaType::Bool)
        failType(key, "bool?", value);
    return value.toBool();
}

} // namespace tavoni
