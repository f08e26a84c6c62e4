/*
 * Reads the table of contents from decoded JSON: a major section with its title, its start and its
 * subsections. Small helpers fetch a typed value or throw FormatError naming the key and the type
 * found. A fault in a major's own fields fails that major, whereas a faulty subsection is merely
 * left out.
 */
#include "app/models/notes/major.h"

#include "app/core/format_error.h"
#include "app/core/json_value.h"
#include "app/core/list_parse.h"

namespace tavoni {

namespace {

QVariantMap mapOf(const QVariant &json, const char *what)
{
    if (json.typeId() != QMetaType::QVariantMap)
        throw FormatError(QStringLiteral("%1 is a %2, not a Map").arg(QLatin1String(what), jsonTypeName(json)));
    return json.toMap();
}

// A missing key yields an invalid QVariant, which fails the type check like any mistyped value;
// unlike the fields of a key-point box, these have no default.
double numberOf(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!isJsonNumber(value))
        throw FormatError(QStringLiteral("%1 is a %2, not a number").arg(key, jsonTypeName(value)));
    return value.toDouble();
}

QString textOf(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        throw FormatError(QStringLiteral("%1 is a %2, not a String").arg(key, jsonTypeName(value)));
    return value.toString();
}

} // namespace

Subsection Subsection::fromJson(const QVariant &json)
{
    const QVariantMap map = mapOf(json, "a subsection");
    const QVariant id = map.value(QStringLiteral("id"));
    if (!isJsonInteger(id))
        throw FormatError(QStringLiteral("id is a %1, not an integer").arg(jsonTypeName(id)));
    // Braced initialisers run left to right, so after the id the start is checked before the
    // title; the first fault is the one reported.
    return { id.toLongLong(), numberOf(map, QStringLiteral("start")), textOf(map, QStringLiteral("title")) };
}

Major Major::fromJson(ListParseLedger &ledger, const QVariant &json)
{
    const QVariantMap map = mapOf(json, "a major section");
    Major major { textOf(map, QStringLiteral("title")), numberOf(map, QStringLiteral("start")), {} };
    const QVariant subsections = map.value(QStringLiteral("subsections"));
    // An absent or null list means a major without subsections; any other value that is not a list
    // rejects the whole major.
    if (isJsonNull(subsections))
        return major;
    if (subsections.typeId() != QMetaType::QVariantList)
        throw FormatError(QStringLiteral("subsections is a %1, not a List").arg(jsonTypeName(subsections)));
    major.subsections
        = parseItems(ledger, subsections.toList(), &Subsection::fromJson, ListParseSite::sectionSubsections).items;
    return major;
}

} // namespace tavoni
