#pragma once

#include "app/models/book/book_manifest.h"
#include "app/models/book/book_overview.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace book_key_points_body {
Q_NAMESPACE
QML_NAMED_ELEMENT(BookKeyPointsBody)
/// What the key points tab shows: a load, the overview's failure, nothing (the book has no overview), or the card.
enum class BookKeyPointsBody {
    loading,
    failed,
    nothing,
    card,
    // QML reads only keys that start upper-case.
    Loading = loading,
    Failed = failed,
    Nothing = nothing,
    Card = card
};
Q_ENUM_NS(BookKeyPointsBody)
} // namespace book_key_points_body

using book_key_points_body::BookKeyPointsBody;

/// The body for what has come: the chapter list (or not yet), the overview's load and, once loaded, whether the
/// book has an overview at all. The overview's failure outranks the rest; without both a list and an overview the
/// tab waits, unless the list is there and the server has no overview.
BookKeyPointsBody bookKeyPointsBody(bool hasChapters, bool overviewLoading, bool overviewFailed, bool hasOverview);

/// One part of the key points card as drawn.
struct BookKeyPointsPart
{
    Q_GADGET
    QML_VALUE_TYPE(bookKeyPointsPart)
    /// The chapter the heading leads to; -1 when no chapter of the book has the part's number.
    Q_PROPERTY(int linkedChapter MEMBER linkedChapter)
    /// The heading; empty draws none.
    Q_PROPERTY(QString label MEMBER label)
    /// A line above the part: every part but the first.
    Q_PROPERTY(bool divider MEMBER divider)
    /// The chapter whose place in the card this heading marks for the contents; -1 for none.
    Q_PROPERTY(int anchorChapter MEMBER anchorChapter)
    Q_PROPERTY(QString md MEMBER md)

public:
    int linkedChapter = -1;
    QString label;
    bool divider = false;
    int anchorChapter = -1;
    QString md;

    friend bool operator==(const BookKeyPointsPart &, const BookKeyPointsPart &) = default;
};

/// The key points card's parts and the chapters its contents list.
struct BookKeyPointsContent
{
    QList<BookKeyPointsPart> parts;
    /// The book's chapters, in order, that have a part.
    QList<BookChapter> tocChapters;

    bool operator==(const BookKeyPointsContent &) const = default;
};

/// The card of `overview`'s parts that have something to show. A heading falls back to its chapter's title; only
/// the first part of a chapter marks that chapter's place, so the contents lead to one heading per chapter.
BookKeyPointsContent keyPointsContent(const QList<BookChapter> &chapters, const BookOverview &overview);

} // namespace tavoni
