/*
 * Adds a key and a label to the rows of BookTabListModel, worked out from the row's value on
 * request, and leaves the other roles to the base class.
 */
#include "app/views/books/screen/book_pill_list_model.h"

#include "app/views/books/screen/book_pill_handler.h"

namespace tavoni {

QVariant BookPillListModel::data(const QModelIndex &index, int role) const
{
    if (role != KeyRole && role != LabelRole)
        return BookTabListModel::data(index, role);
    // A valid index has no negative row, so only the upper end needs a check before at().
    if (!index.isValid() || index.row() >= values().size())
        return {};
    const auto pill = BookPhonePill(values().at(index.row()));
    return role == KeyRole ? bookPillKey(pill) : bookPillLabel(pill);
}

QHash<int, QByteArray> BookPillListModel::roleNames() const
{
    QHash<int, QByteArray> names = BookTabListModel::roleNames();
    names.insert(KeyRole, "key");
    names.insert(LabelRole, "label");
    return names;
}

} // namespace tavoni
