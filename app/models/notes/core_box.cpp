/*
 * Reads key-point boxes from decoded JSON. `readCoreBoxes` hands each item to `CoreBox::fromJson`,
 * whose FormatError costs the list that one box.
 */
#include "app/models/notes/core_box.h"

#include "app/core/format_error.h"
#include "app/core/json_value.h"
#include "app/core/list_parse.h"

namespace tavoni {

CoreBox CoreBox::fromJson(const QVariant &json)
{
    if (json.typeId() != QMetaType::QVariantMap)
        throw FormatError(QStringLiteral("a key-point box is a %1, not a Map").arg(jsonTypeName(json)));
    const QVariantMap map = json.toMap();
    CoreBox box;
    const QVariant start = map.value(QStringLiteral("start"));
    // Absent and null are accepted and leave the default, while a present value of the wrong type
    // is an error. `start` is checked first, so a box with two faults reports that one.
    if (!isJsonNull(start)) {
        if (!isJsonNumber(start))
            throw FormatError(QStringLiteral("start is a %1, not a number").arg(jsonTypeName(start)));
        box.start = start.toDouble();
    }
    const QVariant markdown = map.value(QStringLiteral("box_md"));
    if (!isJsonNull(markdown)) {
        if (markdown.typeId() != QMetaType::QString)
            throw FormatError(QStringLiteral("box_md is a %1, not a String").arg(jsonTypeName(markdown)));
        box.boxMarkdown = markdown.toString();
    }
    return box;
}

QList<CoreBox> readCoreBoxes(ListParseLedger &ledger, const QVariantList &items, std::optional<QString> scope)
{
    return parseItems(ledger, items, &CoreBox::fromJson, ListParseSite::coreBoxes, std::move(scope)).items;
}

} // namespace tavoni
