#pragma once

#include "app/core/text/book_page_ref.h"
#include "app/models/book/book_manifest.h"
#include "app/models/book/book_overview.h"
#include "app/providers/book/book_load.h"
#include "platform/state/family.h"
#include "platform/state/ref.h"
#include "platform/state/subscription.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace tavoni {

namespace state {
class Container;
}

class BookPageCountNotifier;

using BookManifestLoad = BookLoad<BookManifest>;
using BookOverviewLoad = BookLoad<std::optional<BookOverview>>;
using BookChapterLoad = BookLoad<std::optional<BookChapter>>;

/// A chapter of a book, as the chapter family is keyed.
struct BookChapterKey
{
    int chapterNo = 0;
    QString lectureId;

    bool operator==(const BookChapterKey &) const = default;
};

/// The book's page table, never absent: the last loaded manifest's while the manifest reloads or fails, else an
/// unknown table of the lecture's page count.
class BookPagesNotifier : public QObject
{
    Q_OBJECT

public:
    BookPagesNotifier(state::Ref ref, QString lectureId, BookPageCountNotifier &pageCount);

    const BookPageTable &table() const { return m_table; }

Q_SIGNALS:
    void tableChanged();

private:
    void followManifest();
    void update();

    state::Ref m_ref;
    QPointer<BookPageCountNotifier> m_pageCount;
    state::Listener<BookManifestLoad> m_manifest;
    QMetaObject::Connection m_manifestChanged;
    std::optional<BookPageTable> m_lastPages;
    BookPageTable m_table;
};

/// The table, or an unknown one of `pageCount` pages when there is none.
BookPageTable bookPageTableOf(const std::optional<BookPageTable> &table, int pageCount);

/// The manifest of the book's current edition, once the book's entry settled: until then it stays loading and asks
/// nothing. Rebuilt when the lecture list reports a new chapters time or the user changes.
extern const state::Family<BookManifestLoad, QString> bookManifestProvider;
/// The overview, fresh for the manifest's chapters time; fails when the manifest fails.
extern const state::Family<BookOverviewLoad, QString> bookOverviewProvider;
/// A chapter with its notes, loaded once the manifest is.
extern const state::Family<BookChapterLoad, BookChapterKey> bookChapterProvider;
extern const state::Family<BookPagesNotifier, QString> bookPagesProvider;

/// The book's manifest as the provider settles it, following the provider through its rebuilds; fails with
/// BookLoadReplaced only once the container went.
QCoro::Task<BookManifest> awaitBookManifest(QPointer<state::Container> container, QString lectureId);

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::BookChapterKey)
