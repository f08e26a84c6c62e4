#pragma once

#include "platform/time/instant.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <exception>
#include <optional>

namespace tavoni {

/// A reply field that is missing, of the wrong type or not a date. The text starts with the record's label and
/// names the field.
class ApiValidationException : public std::exception
{
public:
    ApiValidationException(QString message, QString diagnosticMessage);

    /// The full text, with the raw value where one is shown.
    const QString &message() const { return m_message; }
    /// The same text without the raw value: what diagnostics keep, since server data may be personal.
    const QString &diagnosticMessage() const { return m_diagnosticMessage; }
    /// "ApiValidationException: " followed by the message.
    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_diagnosticMessage;
    QByteArray m_what;
};

/// Typed reading of one reply map. The `require…` readers throw ApiValidationException; the `opt…` readers never
/// fail and give their fallback instead.
class ApiResponseValidator
{
public:
    /// `context` labels every failure text ("Task", "Folder", "ScriptSegment", …).
    ApiResponseValidator(QVariantMap json, QString context);

    const QVariantMap &json() const { return m_json; }
    const QString &context() const { return m_context; }

    /// The raw value; an invalid QVariant when the key is missing or null.
    QVariant operator[](const QString &key) const;

    QString requireString(const QString &key) const;
    /// Any number; a floating-point one is cut toward zero.
    qint64 requireInt(const QString &key) const;
    /// Any number, integers converted.
    double requireDouble(const QString &key) const;
    /// An ISO-8601 text; anything else, or a text that does not read as a date-time, fails.
    time::Instant requireDateTime(const QString &key) const;

    /// The text, any other value as its text form; `fallback` when missing or null.
    QString optString(const QString &key, const QString &fallback = QString()) const;
    /// Any number cut toward zero; 0 otherwise (a numeric text too).
    qint64 optInt(const QString &key) const;
    /// A fraction: any number clamped to 0..1; 0 otherwise.
    double optDouble(const QString &key) const;
    std::optional<time::Instant> optDateTime(const QString &key) const;

    /// A text, or none when missing or null; any other value fails.
    std::optional<QString> nullableString(const QString &key) const;
    /// A boolean, or none when missing or null; any other value fails.
    std::optional<bool> nullableBool(const QString &key) const;

private:
    QVariant present(const QString &key) const;
    [[noreturn]] void failMissing(const QString &key) const;
    [[noreturn]] void failType(const QString &key, const char *expected, const QVariant &found) const;

    QVariantMap m_json;
    QString m_context;
};

} // namespace tavoni
