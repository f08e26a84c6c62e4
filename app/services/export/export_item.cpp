/*
 * Maps export items and their states to the Korean words shown to the user, using switches that
 * name each enumerator.
 */
#include "app/services/export/export_item.h"

namespace tavoni {

QString exportItemLabel(ExportItem item)
{
    switch (item) {
    case ExportItem::script:
        return QStringLiteral("스크립트");
    case ExportItem::detailNotes:
        return QStringLiteral("상세노트");
    case ExportItem::coreBoxes:
        return QStringLiteral("핵심요약");
    case ExportItem::studyCheck:
        return QStringLiteral("한눈에");
    }
    // Reached only by a value outside the enumeration; without a default label, compilers can warn
    // when a new item lacks its case.
    return {};
}

QString exportItemStateLabel(ExportItemState state)
{
    switch (state) {
    case ExportItemState::ready:
        return {};
    case ExportItemState::loading:
        return QStringLiteral("불러오는 중이에요");
    case ExportItemState::failed:
        return QStringLiteral("지금 불러오지 못했어요");
    case ExportItemState::empty:
        return QStringLiteral("아직 내용이 없어요");
    }
    return {};
}

} // namespace tavoni
