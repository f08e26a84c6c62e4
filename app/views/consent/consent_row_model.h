#pragma once

#include <QAbstractListModel>
#include <QMap>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The consent screen's rows of owed documents: type, label, the document "보기" opens ("" for none) and the mark.
class ConsentRowModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the consent screen's controller")

public:
    enum Role { TypeRole = Qt::UserRole + 1, LabelRole, ViewerTypeRole, CheckedRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Shows `types` in this order with their marks; the same types again only update the marks.
    void show(const QStringList &types, const QMap<QString, bool> &checked);
    /// Follows changed marks without touching the rows.
    void mark(const QMap<QString, bool> &checked);

private:
    QStringList m_types;
    QMap<QString, bool> m_checked;
};

} // namespace tavoni
