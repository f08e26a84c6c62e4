/*
 * Converts a book's overview between JSON and value types. An answer is read whole by
 * BookOverview::fromJson, while the encode and decode pairs keep the parts and the self-check
 * items as two separate texts. Both routes read items through the same per-item fromJson
 * functions, so a list decoded from text meets the same rules as a fetched one. The lead text and
 * the two times go through no encoder here.
 */
#include "app/models/book/book_overview.h"

#include "app/core/text/ecma_text.h"
#include "app/models/book/book_json_reading.h"

namespace tavoni {

std::optional<BookOverviewPart> BookOverviewPart::fromJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const QJsonValue md = object.value(QStringLiteral("md"));
    // For anything but an object, toObject() gives an empty object, so the lookups above need no
    // guard and the type is tested here. An empty "md" passes; keyPointParts leaves it out later.
    if (!json.isObject() || !md.isString())
        return std::nullopt;
    return BookOverviewPart { book_json::truncatedNumber(object.value(QStringLiteral("chapter_no"))),
        object.value(QStringLiteral("heading")).toString().trimmed(), md.toString() };
}

QJsonObject BookOverviewPart::toJson() const
{
    // The keys must match those fromJson reads: a part written under another name for "md" would
    // be dropped when decodeParts reads it back.
    return { { QStringLiteral("chapter_no"), book_json::intOrNull(chapterNo) }, { QStringLiteral("heading"), heading },
        { QStringLiteral("md"), md } };
}

std::optional<BookSelfCheckItem> BookSelfCheckItem::fromJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const QJsonValue q = object.value(QStringLiteral("q"));
    const QJsonValue a = object.value(QStringLiteral("a"));
    // A question of only spaces is refused, since trimming would leave nothing to ask; an empty
    // answer is accepted.
    if (!json.isObject() || !q.isString() || !a.isString() || q.toString().trimmed().isEmpty())
        return std::nullopt;
    return BookSelfCheckItem { book_json::truncatedNumber(object.value(QStringLiteral("chapter_no"))),
        q.toString().trimmed(), a.toString().trimmed() };
}

QJsonObject BookSelfCheckItem::toJson() const
{
    return { { QStringLiteral("chapter_no"), book_json::intOrNull(chapterNo) }, { QStringLiteral("q"), q },
        { QStringLiteral("a"), a } };
}

QList<BookOverviewPart> BookOverview::keyPointParts() const
{
    QList<BookOverviewPart> shown;
    for (const BookOverviewPart &part : parts) {
        // Blank parts are filtered on the way to display and not while reading, so `parts` and its
        // encoded text still hold them.
        if (!ecma::isBlankText(part.md))
            shown.append(part);
    }
    return shown;
}

std::optional<BookOverview> BookOverview::fromJson(const QJsonValue &json, std::optional<time::Instant> chaptersStamp)
{
    const QJsonObject object = json.toObject();
    const QJsonValue lead = object.value(QStringLiteral("lead_md"));
    const QJsonValue chapters = object.value(QStringLiteral("chapters"));
    // Either field is enough: {"chapters": []} gives an overview with an empty lead and no parts.
    // JSON that is no object has neither and ends here too.
    if (!lead.isString() && !chapters.isArray())
        return std::nullopt;
    // The fields are filled by position. The last two have the same type, so swapping them would
    // still compile and mix up the two times.
    return BookOverview { lead.toString(), book_json::readList<BookOverviewPart>(chapters, &BookOverviewPart::fromJson),
        book_json::readList<BookSelfCheckItem>(
            object.value(QStringLiteral("self_check")), &BookSelfCheckItem::fromJson),
        book_json::readTime(object.value(QStringLiteral("updated_at"))), chaptersStamp };
}

QString BookOverview::encodeParts(const QList<BookOverviewPart> &parts)
{
    return book_json::encodeList(parts, [](const BookOverviewPart &part) { return part.toJson(); });
}

QString BookOverview::encodeSelfCheck(const QList<BookSelfCheckItem> &items)
{
    return book_json::encodeList(items, [](const BookSelfCheckItem &item) { return item.toJson(); });
}

QList<BookOverviewPart> BookOverview::decodeParts(const QString &text)
{
    // Text that does not decode becomes a JSON null, which is no list and so yields an empty
    // result.
    return book_json::readList<BookOverviewPart>(
        book_json::decode(text).value_or(QJsonValue()), &BookOverviewPart::fromJson);
}

QList<BookSelfCheckItem> BookOverview::decodeSelfCheck(const QString &text)
{
    return book_json::readList<BookSelfCheckItem>(
        book_json::decode(text).value_or(QJsonValue()), &BookSelfCheckItem::fromJson);
}

} // namespace tavoni
