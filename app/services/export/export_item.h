#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

namespace tavoni {

namespace export_item {
Q_NAMESPACE
/// What of a lecture can be exported, in the order the picker lists it.
enum class ExportItem { script, detailNotes, coreBoxes, studyCheck };
Q_ENUM_NS(ExportItem)
} // namespace export_item

namespace export_item_state {
Q_NAMESPACE
/// How far an item's results are for an export.
enum class ExportItemState { ready, loading, failed, empty };
Q_ENUM_NS(ExportItemState)
} // namespace export_item_state

using export_item::ExportItem;
using export_item_state::ExportItemState;

/// Every item in the picker's order.
inline constexpr ExportItem allExportItems[]
    = { ExportItem::script, ExportItem::detailNotes, ExportItem::coreBoxes, ExportItem::studyCheck };

/// The item's short name: the picker's row, the document's title, the format sheet's title and the file name.
QString exportItemLabel(ExportItem item);
/// Said beside an item that cannot be exported yet; empty for `ready`.
QString exportItemStateLabel(ExportItemState state);

/// What an export is made of: the document's title, the suggested file name (without extension) and the Markdown
/// text every format starts from.
struct ExportContent
{
    QString title;
    QString fileName;
    QString markdown;

    friend bool operator==(const ExportContent &, const ExportContent &) = default;
};

} // namespace tavoni
