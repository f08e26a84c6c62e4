/*
 * Turns pipe-delimited lines into a table element and cuts row ranges out of it. Each line is
 * trimmed, split into cells and dropped if it holds no content. The surviving rows are padded to
 * one width before the first of them becomes the header, so header and body have equal cell
 * counts.
 */
#include "app/services/export/pdf/pdf_table.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavoni::pdf {

namespace {

// `| a \| b | c |` splits into "", "a | b", "c" and "", and loses the two outer empties. Only one
// empty cell goes per end, so `|| a |` keeps an empty first column.
QStringList cellsOf(const QString &line)
{
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\' && i + 1 < line.size() && line[i + 1] == u'|') {
            cell += u'|';
            ++i;
        } else if (line[i] == u'|') {
            cells.append(cell.trimmed());
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    cells.append(cell.trimmed());
    // The outer pipes leave an empty cell at either end.
    if (!cells.isEmpty() && cells.constFirst().isEmpty())
        cells.removeFirst();
    // A blank line's single empty cell is already gone here, so the list must be checked again.
    if (!cells.isEmpty() && cells.constLast().isEmpty())
        cells.removeLast();
    return cells;
}

// An empty list passes `all_of`, which is how blank lines are dropped.
bool isDropped(const QStringList &cells)
{
    static const QRegularExpression alignment(QStringLiteral("^:?-{2,}:?$"));
    const bool allEmpty = std::all_of(cells.begin(), cells.end(), [](const QString &c) { return c.isEmpty(); });
    const bool allAlignment
        = std::all_of(cells.begin(), cells.end(), [](const QString &c) { return alignment.match(c).hasMatch(); });
    return allEmpty || allAlignment;
}

} // namespace

std::optional<PdfElement> tableOf(const QStringList &lines)
{
    QList<QStringList> rows;
    for (const QString &line : lines) {
        const QStringList cells = cellsOf(line.trimmed());
        if (!isDropped(cells))
            rows.append(cells);
    }
    if (rows.isEmpty())
        return std::nullopt;
    qsizetype columns = 0;
    for (const QStringList &row : rows)
        columns = std::max(columns, row.size());
    for (QStringList &row : rows)
        while (row.size() < columns)
            row.append(QString());
    PdfElement table;
    table.kind = PdfElement::Kind::Table;
    // Taking the header out first keeps it from also appearing as a body row.
    table.header = rows.takeFirst();
    table.rows = rows;
    return table;
}

PdfElement tablePiece(const PdfElement &table, qsizetype first, qsizetype count)
{
    PdfElement piece = table;
    piece.rows = table.rows.mid(first, count);
    return piece;
}

} // namespace tavoni::pdf
