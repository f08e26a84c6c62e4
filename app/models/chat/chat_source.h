#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavoni {

/// One place in the user's material that an answer cites.
struct ChatSource
{
    /// "book" for a page range of a book made from a PDF, else "note".
    QString sourceKind = QStringLiteral("note");
    /// At least 1, or none.
    std::optional<qint64> firstPage;
    std::optional<qint64> lastPage;
    /// The page label printed in the book.
    std::optional<QString> printedLabel;
    /// The server's order of the source.
    qint64 rank = 0;
    std::optional<QString> lectureId;
    std::optional<QString> lectureTitle;
    std::optional<QString> sectionTitle;
    std::optional<QString> subtopicTitle;
    /// Where the cited passage starts in the lecture's recording, in seconds, at least 0.
    std::optional<qint64> startSeconds;

    /// "mm:ss" of the start, or none.
    std::optional<QString> startLabel() const;
    /// "p." and the printed label; none without a first page or a label.
    std::optional<QString> pageLabel() const;

    /// None unless an object with a numeric "rank"; every other key falls back to none on its own.
    static std::optional<ChatSource> fromJson(const QVariant &value);
    /// The stored form: all ten keys, null for what the source lacks, so `fromJson` reads back an equal source.
    QJsonObject toJson() const;

    bool operator==(const ChatSource &) const = default;
};

/// The readable sources of a list, in order; anything but a list gives none.
QList<ChatSource> parseChatSources(const QVariant &value);

/// Whole minutes (at least two digits), ":", seconds (two digits); none for none or a negative time.
std::optional<QString> formatSourceTime(std::optional<qint64> seconds);

} // namespace tavoni
