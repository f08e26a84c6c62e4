#pragma once

#include <QAbstractListModel>
#include <QList>

namespace tavoni {

/// The tabs or pills a book offers, as the tab bars list them: each row's value is the enum's int.
class BookTabListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { ValueRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<int> &values() const { return m_values; }
    /// Inserts or removes only the rows that differ, so delegates of the other tabs stay.
    void setValues(const QList<int> &values);

private:
    QList<int> m_values;
};

} // namespace tavoni
