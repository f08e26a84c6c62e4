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

/// A crop image of a figure that the server made.
struct BookFigureCrop
{
    /// The processing attempt that made it; never empty.
    QString attemptId;
    /// Pixel size, both positive.
    int w = 0;
    int h = 0;

    /// The disk cache key of the crop image: "fig/<book>/<attempt>/<figure>".
    QString cacheKey(const QString &bookId, const QString &figureId) const;

    static std::optional<BookFigureCrop> fromJson(const QJsonValue &json);
    QJsonObject toJson() const;

    bool operator==(const BookFigureCrop &) const = default;
};

/// A figure on a PDF page; the box is in fractions of the page's width and height.
struct BookFigure
{
    QString id;
    int pageNo = 0;
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    std::optional<BookFigureCrop> crop;

    double width() const;
    double height() const;
    /// A box thinner than a hundredth of the page shows nothing worth cutting out.
    bool isCroppable() const { return width() > 0.01 && height() > 0.01; }

    static std::optional<BookFigure> fromJson(const QJsonValue &json);
    QJsonObject toJson() const;

    bool operator==(const BookFigure &) const = default;
};

/// One block of a chapter's notes: a markdown passage or a figure of the same body.
struct BookChapterBlock
{
    enum class Kind { text, figure };

    Kind kind = Kind::text;
    /// The index of the chapter section the block belongs to.
    std::optional<int> section;
    /// The passage of a text block, possibly empty.
    QString md;
    /// The figure id of a figure block.
    QString figure;

    static BookChapterBlock text(QString md, std::optional<int> section = std::nullopt);
    static BookChapterBlock figureBlock(QString figureId, std::optional<int> section = std::nullopt);

    bool isFigure() const { return kind == Kind::figure; }

    static std::optional<BookChapterBlock> fromJson(const QJsonValue &json);
    QJsonObject toJson() const;

    bool operator==(const BookChapterBlock &) const = default;
};

/// The notes of one chapter.
struct BookChapterBody
{
    QList<BookChapterBlock> blocks;
    QList<BookFigure> figures;
    std::optional<time::Instant> updatedAt;

    /// None unless the chapter is "done" on the server and the answer holds a block list.
    static std::optional<BookChapterBody> fromJson(const QJsonValue &json);

    static QString encodeBlocks(const QList<BookChapterBlock> &blocks);
    static QString encodeFigures(const QList<BookFigure> &figures);
    /// Empty for empty text, text that is no JSON and JSON that is no list; unreadable items are left out.
    static QList<BookChapterBlock> decodeBlocks(const QString &text);
    static QList<BookFigure> decodeFigures(const std::optional<QString> &text);

    bool operator==(const BookChapterBody &) const = default;
};

} // namespace tavoni
