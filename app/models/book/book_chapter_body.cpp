/*
 * Carries a chapter's notes between JSON and value types, for the server's answer and for stored
 * texts alike. Each reader gives none for an item it can't use, and the list readers drop such
 * items, so one bad block or figure doesn't cost the chapter its other notes. The writers produce
 * the keys that the readers look for, which lets the same item readers serve both sources. Blocks
 * and figures are encoded as two separate texts; neither holds the body's update time, so whoever
 * stores them has to keep that beside them.
 */
#include "app/models/book/book_chapter_body.h"

#include "app/models/book/book_cache_key.h"

#include "app/models/book/book_json_reading.h"

#include <QJsonArray>

#include <algorithm>

namespace tavoni {

namespace {

double unitClamped(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

// The attempt is part of the key, so a crop from another processing attempt doesn't meet the
// cached image of an earlier one. Each part is encoded on its own: book "a/b", attempt "7" and
// figure "f1" give "fig/a%2Fb/7/f1".
QString BookFigureCrop::cacheKey(const QString &bookId, const QString &figureId) const
{
    return QStringLiteral("fig/") + bookKeySegment(bookId) + u'/' + bookKeySegment(attemptId) + u'/'
        + bookKeySegment(figureId);
}

std::optional<BookFigureCrop> BookFigureCrop::fromJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const QJsonValue attempt = object.value(QStringLiteral("attempt_id"));
    const QJsonValue w = object.value(QStringLiteral("w"));
    const QJsonValue h = object.value(QStringLiteral("h"));
    if (!json.isObject() || !attempt.isString() || attempt.toString().isEmpty() || !w.isDouble() || !h.isDouble())
        return std::nullopt;
    // Checked after truncation: a size under one pixel is no size, and the crop's geometry divides by it.
    const int width = book_json::truncated(w.toDouble());
    const int height = book_json::truncated(h.toDouble());
    // A width of 0.9 was cut to 0 and is refused here, while 1.9 was cut to 1 and passes.
    if (width < 1 || height < 1)
        return std::nullopt;
    return BookFigureCrop { attempt.toString(), width, height };
}

QJsonObject BookFigureCrop::toJson() const
{
    return { { QStringLiteral("attempt_id"), attemptId }, { QStringLiteral("w"), w }, { QStringLiteral("h"), h } };
}

// Corners are not put in order when read, so a reversed box has a negative difference, which
// becomes 0: x0 = 0.8 and x1 = 0.3 give a width of 0, and isCroppable() then turns the figure
// down.
double BookFigure::width() const
{
    return unitClamped(x1 - x0);
}

double BookFigure::height() const
{
    return unitClamped(y1 - y0);
}

std::optional<BookFigure> BookFigure::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue page = object.value(QStringLiteral("page_no"));
    const QJsonValue box = object.value(QStringLiteral("bbox"));
    if (!id.isString() || id.toString().isEmpty() || !page.isDouble() || !box.isArray())
        return std::nullopt;
    const QJsonArray corners = box.toArray();
    // The four numbers are taken by position as x0, y0, x1, y1, so a list of another length can't
    // be assigned to corners.
    if (corners.size() != 4)
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        if (!corners.at(i).isDouble())
            return std::nullopt;
        // A corner slightly off the page is pulled to its edge, 1.02 to 1.0, instead of failing
        // the figure; a corner that is no number does fail it.
        values[i] = unitClamped(corners.at(i).toDouble());
    }
    // A crop that doesn't read leaves the figure without one; the figure itself is kept, as its
    // box is still usable.
    return BookFigure { id.toString(), book_json::truncated(page.toDouble()), values[0], values[1], values[2],
        values[3], BookFigureCrop::fromJson(object.value(QStringLiteral("crop"))) };
}

QJsonObject BookFigure::toJson() const
{
    QJsonObject object { { QStringLiteral("id"), id }, { QStringLiteral("page_no"), pageNo },
        { QStringLiteral("bbox"), QJsonArray { x0, y0, x1, y1 } } };
    // The key is left out when there is no crop; on reading, the missing key fails
    // BookFigureCrop::fromJson and gives none again.
    if (crop)
        object.insert(QStringLiteral("crop"), crop->toJson());
    return object;
}

BookChapterBlock BookChapterBlock::text(QString md, std::optional<int> section)
{
    return { Kind::text, section, std::move(md), {} };
}

BookChapterBlock BookChapterBlock::figureBlock(QString figureId, std::optional<int> section)
{
    return { Kind::figure, section, {}, std::move(figureId) };
}

// A figure id decides the kind before the passage is looked at, so an object with both becomes a
// figure block. An empty figure id falls through to "md".
std::optional<BookChapterBlock> BookChapterBlock::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const QJsonValue sectionValue = object.value(QStringLiteral("section"));
    std::optional<int> section;
    // A missing, null or negative section reads as none without failing the block; 2.7 is cut to
    // 2.
    if (sectionValue.isDouble() && sectionValue.toDouble() >= 0)
        section = book_json::truncated(sectionValue.toDouble());
    const QJsonValue figure = object.value(QStringLiteral("figure"));
    if (figure.isString() && !figure.toString().isEmpty())
        return figureBlock(figure.toString(), section);
    const QJsonValue md = object.value(QStringLiteral("md"));
    if (md.isString())
        return text(md.toString(), section);
    return std::nullopt;
}

// Writes just the key of the block's own kind, since fromJson tells the kinds apart by which key
// is present.
QJsonObject BookChapterBlock::toJson() const
{
    QJsonObject object { { QStringLiteral("section"), book_json::intOrNull(section) } };
    if (isFigure())
        object.insert(QStringLiteral("figure"), figure);
    else
        object.insert(QStringLiteral("md"), md);
    return object;
}

std::optional<BookChapterBody> BookChapterBody::fromJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const QJsonValue blocks = object.value(QStringLiteral("blocks"));
    // A value that is no object became an empty object above, so its empty status fails here and
    // needs no test of its own. An empty block list passes: a body without blocks is something
    // else than no body.
    if (object.value(QStringLiteral("status")).toString() != QLatin1String("done") || !blocks.isArray())
        return std::nullopt;
    return BookChapterBody { book_json::readList<BookChapterBlock>(blocks, &BookChapterBlock::fromJson),
        book_json::readList<BookFigure>(object.value(QStringLiteral("figures")), &BookFigure::fromJson),
        book_json::readTime(object.value(QStringLiteral("updated_at"))) };
}

QString BookChapterBody::encodeBlocks(const QList<BookChapterBlock> &blocks)
{
    return book_json::encodeList(blocks, [](const BookChapterBlock &block) { return block.toJson(); });
}

QString BookChapterBody::encodeFigures(const QList<BookFigure> &figures)
{
    return book_json::encodeList(figures, [](const BookFigure &figure) { return figure.toJson(); });
}

QList<BookChapterBlock> BookChapterBody::decodeBlocks(const QString &text)
{
    // Text that doesn't decode is passed on as a null value, which readList answers with an empty
    // list; the result therefore doesn't tell damaged text from a stored empty list.
    return book_json::readList<BookChapterBlock>(
        book_json::decode(text).value_or(QJsonValue()), &BookChapterBlock::fromJson);
}

QList<BookFigure> BookChapterBody::decodeFigures(const std::optional<QString> &text)
{
    if (!text)
        return {};
    return book_json::readList<BookFigure>(book_json::decode(*text).value_or(QJsonValue()), &BookFigure::fromJson);
}

} // namespace tavoni
