#pragma once

#include <QList>

namespace tavoni {

/// The space between a table cell's border and its text, left and right, in logical pixels.
inline constexpr double tableCellInset = 8;

/// The widest a cell of a scrolling table grows before its text wraps, in logical pixels.
inline constexpr double scrollableTableCellMaxWidth = 240;

/// Column widths of a table that takes `tableWidth`: the first column as wide as its content but at most a quarter
/// of the table, the others sharing the rest equally; one column takes it all. `contentWidths` are the columns'
/// natural widths (the widest cell of each).
QList<double> fittedTableColumnWidths(const QList<double> &contentWidths, double tableWidth);

/// Column widths of a table that scrolls sideways when wider than its space: each column as wide as its widest
/// cell, at most `scrollableTableCellMaxWidth`.
QList<double> scrollableTableColumnWidths(const QList<double> &contentWidths);

} // namespace tavoni
