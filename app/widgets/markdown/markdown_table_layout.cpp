/*
 * Turns the natural widths of a table's columns into laid-out widths, either shared out within a
 * given total or capped one by one.
 */
#include "app/widgets/markdown/markdown_table_layout.h"

#include <algorithm>

namespace tavoni {

QList<double> fittedTableColumnWidths(const QList<double> &contentWidths, double tableWidth)
{
    const qsizetype columns = contentWidths.size();
    if (columns == 0)
        return {};
    if (columns == 1)
        return { tableWidth };
    const double first = std::min(contentWidths.first(), tableWidth * 0.25);
    // Content widths 200, 50 and 90 in a table of 400 give 100, then (400 - 100) / 2 = 150 twice.
    const double other = (tableWidth - first) / double(columns - 1);
    QList<double> widths(columns, other);
    widths[0] = first;
    return widths;
}

QList<double> scrollableTableColumnWidths(const QList<double> &contentWidths)
{
    QList<double> widths;
    widths.reserve(contentWidths.size());
    for (const double width : contentWidths)
        widths.append(std::min(width, scrollableTableCellMaxWidth));
    return widths;
}

} // namespace tavoni
