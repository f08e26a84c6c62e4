#pragma once

#include "app/models/book/book_manifest.h"
#include "app/models/book/book_overview.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

namespace book_study_check_body {
Q_NAMESPACE
QML_NAMED_ELEMENT(BookStudyCheckBody)
/// What the at-a-glance tab of a book shows: a load, the failure of the manifest or of the overview, the empty
/// state of a book without overview, or the cards.
enum class BookStudyCheckBody {
    loading,
    manifestFailed,
    overviewFailed,
    empty,
    cards,
    // QML reads only keys that start upper-case.
    Loading = loading,
    ManifestFailed = manifestFailed,
    OverviewFailed = overviewFailed,
    Empty = empty,
    Cards = cards
};
Q_ENUM_NS(BookStudyCheckBody)
} // namespace book_study_check_body

namespace book_self_check_row_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(BookSelfCheckRowKind)
/// The rows of the self-check card: a chapter's title over its questions, the line of a chapter that failed, or a
/// question.
enum class BookSelfCheckRowKind {
    chapter,
    failedChapter,
    item,
    // QML reads only keys that start upper-case.
    Chapter = chapter,
    FailedChapter = failedChapter,
    Item = item
};
Q_ENUM_NS(BookSelfCheckRowKind)
} // namespace book_self_check_row_kind

using book_self_check_row_kind::BookSelfCheckRowKind;
using book_study_check_body::BookStudyCheckBody;

/// The body for what has come: without a chapter list the manifest's failure or a load; with one, the overview's
/// load (`overviewSettled`), its failure, and whether the book has an overview at all.
BookStudyCheckBody bookStudyCheckBody(
    bool hasChapters, bool manifestFailed, bool overviewSettled, bool overviewFailed, bool hasOverview);

/// One row of the self-check card.
struct BookSelfCheckRow
{
    Q_GADGET
    QML_VALUE_TYPE(bookSelfCheckRow)
    /// A BookSelfCheckRowKind.
    Q_PROPERTY(int kind READ kindValue)
    Q_PROPERTY(int chapterNo MEMBER chapterNo)
    /// The chapter's title, the failed chapter's line, or the question.
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString answer MEMBER answer)
    /// The question's place in the overview's list, which its tick is kept under; -1 for other rows.
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(bool ticked MEMBER ticked)
    /// The answer is unfolded.
    Q_PROPERTY(bool open MEMBER open)

public:
    BookSelfCheckRowKind kind = BookSelfCheckRowKind::item;
    int chapterNo = 0;
    QString text;
    QString answer;
    int index = -1;
    bool ticked = false;
    bool open = false;

    int kindValue() const { return int(kind); }

    friend bool operator==(const BookSelfCheckRow &, const BookSelfCheckRow &) = default;
};

/// The two cards of the at-a-glance tab.
struct BookSelfCheckLayout
{
    /// The lead text's card: a book of two chapters or more with a lead that is not blank.
    bool overviewCard = false;
    /// The self-check card: some chapter is done, or, while none is, there are questions.
    bool checkCard = false;
    /// The self-check card's rows: per chapter in the book's order its title and questions, or the line of a
    /// failed chapter in place of its questions; then the questions of no known chapter. Ticks and folds unset.
    QList<BookSelfCheckRow> rows;

    bool operator==(const BookSelfCheckLayout &) const = default;
};

BookSelfCheckLayout selfCheckCardLayout(const QList<BookChapter> &chapters, const BookOverview &overview);

} // namespace tavoni
