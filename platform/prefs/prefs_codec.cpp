/*
 * Turns preferences into JSON bytes and back, so that saving loses nothing the reader did not
 * understand. Decoding sorts the content into three parts: typed values, entries it cannot read
 * and members beside "values". Encoding lays them together again, starting from the unread parts
 * and putting the typed values on top. The helpers for single entries and doubles come in pairs,
 * and what one of a pair writes the other must read back as the same type and value.
 */
#include "platform/prefs/prefs_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace tavoni::prefs {

namespace {

// The lowest format the decoder accepts and the one the encoder writes when a file has none.
// Raising it would make the decoder refuse existing files of format 1.
constexpr int currentFormat = 1;

const QString formatKey = QStringLiteral("format");
const QString valuesKey = QStringLiteral("values");

const QString boolTag = QStringLiteral("bool");
const QString intTag = QStringLiteral("int");
const QString doubleTag = QStringLiteral("double");
const QString stringTag = QStringLiteral("string");
const QString listTag = QStringLiteral("stringList");

QJsonValue doubleToJson(double v)
{
    // JSON has no literal for NaN or the infinities, and Qt would write null, so they travel as
    // strings.
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // JSON writers print negative zero as a plain 0; the sign is a bit of the value like any other.
    if (v == 0 && std::signbit(v))
        return QStringLiteral("-0");
    return v;
}

std::optional<double> doubleFromJson(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    // Anything but a string gives an empty text here, matches no name below and ends as none.
    const QString text = v.toString();
    if (text == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == u"Infinity")
        return std::numeric_limits<double>::infinity();
    if (text == u"-Infinity")
        return -std::numeric_limits<double>::infinity();
    if (text == u"-0")
        return -0.0;
    return std::nullopt;
}

QJsonObject entryToJson(const PrefValue &value)
{
    // The last branch takes whatever type the others leave, so a type added to PrefValue needs its
    // own branch here and a matching tag in entryFromJson.
    return std::visit(
        [](const auto &v) -> QJsonObject {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return { { boolTag, v } };
            else if constexpr (std::is_same_v<T, qint64>)
                return { { intTag, QString::number(v) } };
            else if constexpr (std::is_same_v<T, double>)
                return { { doubleTag, doubleToJson(v) } };
            else if constexpr (std::is_same_v<T, QString>)
                return { { stringTag, v } };
            else
                return { { listTag, QJsonArray::fromStringList(v) } };
        },
        value);
}

std::optional<PrefValue> entryFromJson(const QJsonValue &entry)
{
    const QJsonObject object = entry.toObject();
    // A value that is not an object converts to an empty one and is refused here too. An entry
    // with a second member is left unread, since rewriting it from one tag would drop the other.
    if (object.size() != 1)
        return std::nullopt;
    const QString tag = object.begin().key();
    const QJsonValue v = object.begin().value();
    if (tag == boolTag && v.isBool())
        return PrefValue(v.toBool());
    if (tag == intTag && v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        // Only the spelling the encoder would write is accepted: "7" passes, while "007" and "+7"
        // parse to 7 but print differently, so they stay unread and keep their text.
        if (ok && QString::number(n) == v.toString())
            return PrefValue(std::in_place_type<qint64>, n);
        return std::nullopt;
    }
    if (tag == doubleTag) {
        if (const auto d = doubleFromJson(v))
            return PrefValue(std::in_place_type<double>, *d);
        return std::nullopt;
    }
    if (tag == stringTag && v.isString())
        return PrefValue(v.toString());
    if (tag == listTag && v.isArray()) {
        QStringList list;
        // One item that is not a string refuses the whole list, so the entry is kept intact
        // instead of losing that item at the next save.
        for (const QJsonValue item : v.toArray()) {
            if (!item.isString())
                return std::nullopt;
            list << item.toString();
        }
        return PrefValue(list);
    }
    return std::nullopt;
}

} // namespace

QByteArray encodePreferences(const PreferenceFile &file)
{
    QJsonObject entries = file.otherEntries;
    for (auto it = file.values.cbegin(); it != file.values.cend(); ++it)
        entries.insert(it.key(), entryToJson(it.value()));
    // With no members read, "format" is missing and counts as 0, so 1 is written; a file marked 3
    // keeps its 3.
    QJsonObject root = file.otherMembers;
    // A later format stays marked as such: its other parts were kept as they were.
    if (root.value(formatKey).toDouble() < currentFormat)
        root.insert(formatKey, currentFormat);
    root.insert(valuesKey, entries);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<PreferenceFile> decodePreferences(const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        return fail(QStringLiteral("not a JSON object"));
    PreferenceFile file;
    file.otherMembers = document.object();
    const QJsonValue format = file.otherMembers.value(formatKey);
    // 1 and 2 pass; 0, 1.5 and the string "1" do not.
    if (!format.isDouble() || format.toDouble() < currentFormat || format.toDouble() != std::floor(format.toDouble()))
        return fail(QStringLiteral("not a preference file: no format number"));
    // Taken out, not just read, so otherMembers holds no second copy of the entries.
    const QJsonValue entries = file.otherMembers.take(valuesKey);
    if (!entries.isObject())
        return fail(QStringLiteral("no \"values\" object"));

    const QJsonObject object = entries.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // An unreadable entry never fails the file; it is set aside for the encoder to write back.
        if (const auto value = entryFromJson(it.value()))
            file.values.insert(it.key(), *value);
        else
            file.otherEntries.insert(it.key(), it.value());
    }
    return file;
}

} // namespace tavoni::prefs
