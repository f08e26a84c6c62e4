/*
 * Writes the addresses of book images and reads them back into their parts, from which the cache
 * keys are made. The builders and parse must agree on the order and number of segments, since
 * parse tells the two forms apart by their first word and their count.
 */
#include "app/views/books/images/book_image_id.h"

#include "app/models/book/book_chapter_body.h"
#include "app/services/book/book_image_loading.h"
#include "app/services/book/book_page_cache.h"

#include <QStringList>
#include <QUrl>

#include <limits>

namespace tavoni {

namespace {

// Encodes a slash as well, so the id "a/b" becomes "a%2Fb" and stays one segment.
QString segment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

std::optional<int> numberOf(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<BookImageId> BookImageId::parse(const QString &id)
{
    // Split first and decode afterwards; the other way round, an encoded slash inside an id would
    // become a separator. For example, "page/b1/12/s/800/0" gives six parts: book b1, page 12,
    // kind s, width 800, retry 0.
    QStringList parts = id.split(u'/');
    for (QString &part : parts)
        part = QUrl::fromPercentEncoding(part.toUtf8());
    BookImageId parsed;
    if (parts.size() == 6 && parts[0] == u"page") {
        const std::optional<int> page = numberOf(parts[2]);
        if (!page || *page < 1 || (parts[3] != u"s" && parts[3] != u"l"))
            return std::nullopt;
        parsed.bookId = parts[1];
        parsed.pageNo = *page;
        parsed.kind = parts[3];
    } else if (parts.size() == 7 && parts[0] == u"figure") {
        const std::optional<int> chapter = numberOf(parts[2]);
        if (!chapter || parts[3].isEmpty() || parts[4].isEmpty())
            return std::nullopt;
        parsed.figure = true;
        parsed.bookId = parts[1];
        parsed.chapterNo = *chapter;
        parsed.attemptId = parts[3];
        parsed.figureId = parts[4];
        parsed.kind = QStringLiteral("g");
    } else {
        return std::nullopt;
    }
    if (parsed.bookId.isEmpty())
        return std::nullopt;
    bool widthOk = false;
    // The width is the last part but one in both forms. An unreadable one does not fail the parse:
    // it goes on as NaN, and an unreadable retry count becomes 0.
    const double width = parts[parts.size() - 2].toDouble(&widthOk);
    parsed.decodeWidth = bookPageDecodeWidth(widthOk ? width : std::numeric_limits<double>::quiet_NaN());
    parsed.retry = numberOf(parts.last()).value_or(0);
    return parsed;
}

QString BookImageId::cacheKey() const
{
    // The crop's size is left at 0 because the key is made of book, attempt and figure only.
    if (figure)
        return BookFigureCrop { attemptId, 0, 0 }.cacheKey(bookId, figureId);
    return BookPageCache::key(bookId, pageNo, kind);
}

QString BookImageId::memoryKey() const
{
    // The width belongs here because images decoded at different widths are different in memory,
    // while one disk entry serves them all. Page 12 of b1 at bucket 800 gives "b1/12/s@800".
    return cacheKey() + u'@' + QString::number(decodeWidth);
}

// Joined, not formatted: an encoded id holds "%2F" and the like, which a format would take for its own places.
QUrl bookPageImageUrl(const QString &bookId, int pageNo, const QString &kind, int width, int retry)
{
    return QUrl(QStringLiteral("image://book/page/") + segment(bookId) + u'/' + QString::number(pageNo) + u'/'
        + segment(kind) + u'/' + QString::number(width) + u'/' + QString::number(retry));
}

QUrl bookFigureImageUrl(
    const QString &bookId, int chapterNo, const QString &attemptId, const QString &figureId, int width, int retry)
{
    return QUrl(QStringLiteral("image://book/figure/") + segment(bookId) + u'/' + QString::number(chapterNo) + u'/'
        + segment(attemptId) + u'/' + segment(figureId) + u'/' + QString::number(width) + u'/'
        + QString::number(retry));
}

} // namespace tavoni
