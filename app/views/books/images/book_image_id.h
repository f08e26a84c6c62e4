#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tavoni {

/// What an image address of the book image provider names: a page image
/// ("page/<book>/<page>/<kind>/<width>/<retry>") or a figure crop
/// ("figure/<book>/<chapter>/<attempt>/<figure>/<width>/<retry>"). Ids are percent-encoded segments; the width is
/// the layout width, decoded at its bucket; the retry count only makes a retried image a new address.
struct BookImageId
{
    bool figure = false;
    QString bookId;
    int pageNo = 0;
    /// "s" or "l" for pages, "g" for figure crops.
    QString kind;
    int chapterNo = 0;
    QString attemptId;
    QString figureId;
    /// The decode width bucket.
    int decodeWidth = 0;
    int retry = 0;

    static std::optional<BookImageId> parse(const QString &id);
    /// The disk cache key: "<book>/<page>/<kind>" or "fig/<book>/<attempt>/<figure>".
    QString cacheKey() const;
    /// What equal requests share in memory: everything but the retry count.
    QString memoryKey() const;
};

/// The address of a page image shown `width` pixels wide; a new `retry` makes it a new address.
QUrl bookPageImageUrl(const QString &bookId, int pageNo, const QString &kind, int width, int retry);
/// The address of a figure's crop image.
QUrl bookFigureImageUrl(
    const QString &bookId, int chapterNo, const QString &attemptId, const QString &figureId, int width, int retry);

} // namespace tavoni
