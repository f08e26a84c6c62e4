/*
 * Feeds the consent rows to QML from a list of types and a map of marks, working out labels and
 * viewer types on request. show() resets the model when the types or their order differ. Otherwise
 * mark() signals only the rows whose mark changed, so delegates are kept.
 */
#include "app/views/consent/consent_row_model.h"

#include "app/views/consent/consent_documents.h"

namespace tavoni {

int ConsentRowModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_types.size());
}

QVariant ConsentRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_types.size())
        return {};
    const QString &type = m_types.at(index.row());
    switch (role) {
    case TypeRole:
        return type;
    case LabelRole:
        return consentRowLabel(type);
    case ViewerTypeRole:
        return consentViewerType(type).value_or(QString());
    case CheckedRole:
        return m_checked.value(type, false);
    default:
        return {};
    }
}

QHash<int, QByteArray> ConsentRowModel::roleNames() const
{
    return { { TypeRole, "type" }, { LabelRole, "label" }, { ViewerTypeRole, "viewerType" },
        { CheckedRole, "checked" } };
}

void ConsentRowModel::show(const QStringList &types, const QMap<QString, bool> &checked)
{
    if (types != m_types) {
        beginResetModel();
        m_types = types;
        m_checked = checked;
        endResetModel();
        return;
    }
    mark(checked);
}

void ConsentRowModel::mark(const QMap<QString, bool> &checked)
{
    for (int row = 0; row < m_types.size(); ++row) {
        const QString &type = m_types.at(row);
        if (m_checked.value(type, false) == checked.value(type, false))
            continue;
        // Stored before the signal, because views read data() again in response to it.
        m_checked[type] = checked.value(type, false);
        Q_EMIT dataChanged(index(row), index(row), { CheckedRole });
    }
}

} // namespace tavoni
