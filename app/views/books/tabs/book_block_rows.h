#pragma once

#include "app/views/books/tabs/book_notes_logic.h"
#include "app/widgets/value_list_model.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// One block of a chapter page as drawn: a text, or a figure the chapter has.
struct BookBlockRow
{
    Q_GADGET
    QML_VALUE_TYPE(bookBlockRow)
    Q_PROPERTY(bool isFigure MEMBER isFigure)
    Q_PROPERTY(QString md MEMBER md)
    /// As `bookFigureValue` gives it; empty for a text.
    Q_PROPERTY(QVariantMap figure MEMBER figure)

public:
    bool isFigure = false;
    QString md;
    QVariantMap figure;

    friend bool operator==(const BookBlockRow &, const BookBlockRow &) = default;
};

/// One group of a chapter page (see `groupBookBlocks`) with the blocks it draws and its unit heading.
struct BookBlockGroupRow
{
    Q_GADGET
    QML_VALUE_TYPE(bookBlockGroupRow)
    /// Empty for a block of no section.
    Q_PROPERTY(QString anchorId MEMBER anchorId)
    Q_PROPERTY(bool hasHeading MEMBER hasHeading)
    Q_PROPERTY(QString headingTitle MEMBER headingTitle)
    /// 0 for none.
    Q_PROPERTY(int headingFirstPage MEMBER headingFirstPage)
    /// 0 for none.
    Q_PROPERTY(int headingLastPage MEMBER headingLastPage)

public:
    QString anchorId;
    bool hasHeading = false;
    QString headingTitle;
    int headingFirstPage = 0;
    int headingLastPage = 0;
    QList<BookBlockRow> blocks;

    friend bool operator==(const BookBlockGroupRow &, const BookBlockGroupRow &) = default;
};

/// The blocks of one group as rows (role `block`), for the group's delegate to repeat.
class BookBlockList : public ValueListModel<BookBlockRow>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::BookBlockGroupRow group READ group WRITE setGroup NOTIFY groupChanged)

public:
    explicit BookBlockList(QObject *parent = nullptr);

    BookBlockGroupRow group() const { return m_group; }
    void setGroup(const BookBlockGroupRow &group);

Q_SIGNALS:
    void groupChanged();

private:
    BookBlockGroupRow m_group;
};

} // namespace tavoni
