#pragma once

#include "app/providers/book/book_tab_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// A book's read tabs or phone pills for the bars and the pager: each row's enum value, with the pill's key (the
/// bar item's objectName) and label. A read tab shares its value, key and label with the pill of the same value.
class BookPillListModel : public BookTabListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a book's pill handler")

public:
    enum Role { KeyRole = ValueRole + 1, LabelRole };

    using BookTabListModel::BookTabListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace tavoni
