#pragma once

#include "app/widgets/value_list_model.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// One section of a chapter as the contents draw it.
struct BookSectionRow
{
    Q_GADGET
    QML_VALUE_TYPE(bookSectionRow)
    Q_PROPERTY(QString title MEMBER title)
    /// 0 when unknown.
    Q_PROPERTY(int firstPage MEMBER firstPage)
    /// 0 when unknown.
    Q_PROPERTY(int lastPage MEMBER lastPage)

public:
    QString title;
    int firstPage = 0;
    int lastPage = 0;

    friend bool operator==(const BookSectionRow &, const BookSectionRow &) = default;
};

/// A chapter's sections, handed whole to the list that repeats them.
struct BookChapterSections
{
    Q_GADGET
    QML_VALUE_TYPE(bookChapterSections)
    Q_PROPERTY(int count READ count)

public:
    QList<BookSectionRow> rows;

    int count() const { return int(rows.size()); }

    friend bool operator==(const BookChapterSections &, const BookChapterSections &) = default;
};

/// A chapter's sections as rows (role `section`), known by their place; none while they are not `listed`.
class BookSectionList : public ValueListModel<BookSectionRow>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::BookChapterSections sections READ sections WRITE setSections NOTIFY sectionsChanged)
    Q_PROPERTY(bool listed READ listed WRITE setListed NOTIFY sectionsChanged)

public:
    explicit BookSectionList(QObject *parent = nullptr);

    BookChapterSections sections() const { return m_sections; }
    void setSections(const BookChapterSections &sections);
    bool listed() const { return m_listed; }
    void setListed(bool listed);

Q_SIGNALS:
    void sectionsChanged();

private:
    void update();

    BookChapterSections m_sections;
    bool m_listed = true;
};

} // namespace tavoni
