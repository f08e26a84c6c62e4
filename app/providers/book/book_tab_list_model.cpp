/*
 * Serves a list of ints to Qt item views under one role, "value". A new list is applied in place
 * as single-row inserts and removals, walking both lists from the top.
 */
#include "app/providers/book/book_tab_list_model.h"

namespace tavoni {

int BookTabListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_values.size());
}

QVariant BookTabListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_values.size() || role != ValueRole)
        return {};
    return m_values.at(index.row());
}

QHash<int, QByteArray> BookTabListModel::roleNames() const
{
    return { { ValueRole, "value" } };
}

void BookTabListModel::setValues(const QList<int> &values)
{
    // The lists only ever gain or lose single rows (the key points tab); anything else is redone row by row.
    int row = 0;
    while (row < m_values.size() || row < values.size()) {
        if (row < m_values.size() && row < values.size() && m_values.at(row) == values.at(row)) {
            ++row;
            continue;
        }
        // From {0, 1, 2, 3} to {0, 2, 3}, the 1 in row 1 is not wanted further on, so it goes and
        // the rest match.
        if (row < m_values.size() && !values.mid(row).contains(m_values.at(row))) {
            beginRemoveRows({}, row, row);
            m_values.removeAt(row);
            endRemoveRows();
            continue;
        }
        // Row is below values.size() here: past that end `mid` is empty and the removal above
        // applies.
        beginInsertRows({}, row, row);
        m_values.insert(row, values.at(row));
        endInsertRows();
        ++row;
    }
}

} // namespace tavoni
