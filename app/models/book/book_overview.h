#pragma once

#ifndef Q_MOC_RUN
#include "platform/time/instant.h"
#endif

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// The key points of one chapter in a book's overview.
struct BookOverviewPart
{
    std::optional<int> chapterNo;
    /// Trimmed; empty when the server sent none.
    QString heading;
    /// As sent, not trimmed.
    QString md;

    static std::optional<BookOverviewPart> fromJson(const QJsonValue &json);
    QJsonObject toJson() const;

    bool operator==(const BookOverviewPart &) const = default;
};

/// A self-check question of a book with its answer.
struct BookSelfCheckItem
{
    std::optional<int> chapterNo;
    /// Trimmed, never empty.
    QString q;
    /// Trimmed, may be empty.
    QString a;

    static std::optional<BookSelfCheckItem> fromJson(const QJsonValue &json);
    QJsonObject toJson() const;

    bool operator==(const BookSelfCheckItem &) const = default;
};

/// A book's overview: a lead text, key points per chapter and self-check questions.
struct BookOverview
{
    QString leadMd;
    QList<BookOverviewPart> parts;
    QList<BookSelfCheckItem> selfCheck;
    std::optional<time::Instant> updatedAt;
    /// The manifest's chapter stamp when the overview was fetched; kept beside the stored form, not in it.
    std::optional<time::Instant> chaptersStamp;

    /// The parts with something other than white space to show, in order.
    QList<BookOverviewPart> keyPointParts() const;

    /// None only when neither a lead text nor a part list came.
    static std::optional<BookOverview> fromJson(const QJsonValue &json, std::optional<time::Instant> chaptersStamp);

    static QString encodeParts(const QList<BookOverviewPart> &parts);
    static QString encodeSelfCheck(const QList<BookSelfCheckItem> &items);
    /// Empty for empty text, text that is no JSON and JSON that is no list; unreadable items are left out.
    static QList<BookOverviewPart> decodeParts(const QString &text);
    static QList<BookSelfCheckItem> decodeSelfCheck(const QString &text);

    bool operator==(const BookOverview &) const = default;
};

} // namespace tavoni
