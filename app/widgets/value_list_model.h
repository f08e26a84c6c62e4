#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

#include <utility>

namespace tavoni {

/// A list model over rows held by value, each row given to QML whole under one role (a value type, so a delegate
/// declares `required property <type> <role>`).
///
/// `setRows` moves the rows to a new list with the smallest change the two lists allow, so the delegates of rows
/// that stay are kept: rows that stand for the same item keep their place and only report changed data, a block of
/// rows that appeared or went is inserted or removed, and only when the rows that stay changed order, or one block
/// was replaced by another, is the model reset.
template<class Row> class ValueListModel : public QAbstractListModel
{
public:
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit ValueListModel(QByteArray roleName, QObject *parent = nullptr)
        : QAbstractListModel(parent)
        , m_roleName(std::move(roleName))
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != ValueRole || !index.isValid() || index.row() >= m_rows.size())
            return {};
        return QVariant::fromValue(m_rows[index.row()]);
    }

    QHash<int, QByteArray> roleNames() const override { return { { ValueRole, m_roleName } }; }

    const QList<Row> &rows() const { return m_rows; }

    /// `sameItem(a, b)` says whether two rows stand for the same item; it decides which rows keep their delegates.
    template<class SameItem> void setRows(QList<Row> next, SameItem sameItem)
    {
        const qsizetype before = m_rows.size();
        const qsizetype after = next.size();
        qsizetype head = 0;
        while (head < before && head < after && sameItem(m_rows.at(head), next.at(head)))
            ++head;
        qsizetype tail = 0;
        while (tail < before - head && tail < after - head
            && sameItem(m_rows.at(before - 1 - tail), next.at(after - 1 - tail)))
            ++tail;
        const qsizetype gone = before - head - tail;
        const qsizetype added = after - head - tail;

        if (gone > 0 && added > 0) {
            beginResetModel();
            m_rows = std::move(next);
            endResetModel();
            return;
        }
        if (gone > 0) {
            beginRemoveRows({}, int(head), int(head + gone - 1));
            m_rows.remove(head, gone);
            endRemoveRows();
        }
        if (added > 0) {
            QList<Row> grown = m_rows.first(head);
            grown.append(next.sliced(head, added));
            grown.append(m_rows.sliced(head));
            beginInsertRows({}, int(head), int(head + added - 1));
            m_rows = std::move(grown);
            endInsertRows();
        }
        // The rows now pair up one to one; a run of neighbours that changed is reported at once. Rows are read
        // through `at`, so a list still shared with its source is copied only when a row really changes.
        for (qsizetype i = 0; i < after; ++i) {
            if (m_rows.at(i) == next.at(i))
                continue;
            qsizetype end = i;
            m_rows[i] = std::move(next[i]);
            while (end + 1 < after && !(m_rows.at(end + 1) == next.at(end + 1))) {
                ++end;
                m_rows[end] = std::move(next[end]);
            }
            Q_EMIT dataChanged(index(int(i)), index(int(end)), { ValueRole });
            i = end;
        }
    }

    /// Rows known by their place: a longer list appends, a shorter one drops its last rows.
    void setRows(QList<Row> next)
    {
        setRows(std::move(next), [](const Row &, const Row &) { return true; });
    }

private:
    QByteArray m_roleName;
    QList<Row> m_rows;
};

} // namespace tavoni
