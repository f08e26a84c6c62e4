#pragma once

#include "app/models/book/book_manifest.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>

namespace tavoni {

/// A book's chapters as the notes tab, its cards and the tables of contents draw them, one row per chapter in the
/// manifest's order. A new list that differs only in its chapters' data changes rows in place.
class BookChapterListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        chapterNoRole = Qt::UserRole + 1,
        titleRole,
        firstPageRole,
        lastPageRole,
        /// A BookChapterState.
        stateRole,
        offersRetryRole,
        gistRole,
        /// Each section as {title, firstPage, lastPage}; a page of 0 is unknown.
        sectionsRole,
    };

    explicit BookChapterListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<BookChapter> &chapters() const { return m_chapters; }
    void setChapters(const QList<BookChapter> &chapters);
    /// The row of chapter `chapterNo`; -1 when it is not listed.
    int indexOf(int chapterNo) const;
    /// The row's roles by name, for one chapter drawn outside a list; empty for a row that does not exist.
    QVariantMap row(int index) const;

private:
    QList<BookChapter> m_chapters;
};

} // namespace tavoni
