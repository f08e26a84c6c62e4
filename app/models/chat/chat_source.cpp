/*
 * Turns the sources an answer cites from loosely typed JSON into values and back, and formats
 * their time and page labels. `parseChatSources` hands each list item to `ChatSource::fromJson`,
 * which drops an item only when it is no object or lacks a finite rank. `toJson` writes the same
 * keys that `fromJson` reads, so a key added to one belongs in the other as well.
 */
#include "app/models/chat/chat_source.h"

#include "app/core/json_value.h"
#include "app/core/text/book_page_ref.h"
#include "app/models/chat/chat_json_fields.h"

#include <QJsonValue>
#include <QVariantMap>

#include <cmath>

namespace tavoni {

namespace {

QJsonValue numberOrNull(const std::optional<qint64> &number)
{
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

} // namespace

std::optional<QString> ChatSource::startLabel() const
{
    return formatSourceTime(startSeconds);
}

// The first page only decides whether there is a label; its number never appears, as the text is
// made from the printed label alone.
std::optional<QString> ChatSource::pageLabel() const
{
    if (!firstPage)
        return std::nullopt;
    return BookPageRef::display(printedLabel);
}

std::optional<ChatSource> ChatSource::fromJson(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap object = value.toMap();
    const QVariant rank = object.value(QStringLiteral("rank"));
    // NaN and the infinities have no integer value, so they are turned away before the cast to
    // `qint64` below.
    if (!isJsonNumber(rank) || !std::isfinite(rank.toDouble()))
        return std::nullopt;
    using namespace chat_json;
    ChatSource source;
    // A fractional rank loses its fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    source.rank = qint64(std::trunc(rank.toDouble()));
    source.lectureId = nonEmptyText(object, QStringLiteral("lecture_id"));
    source.lectureTitle = nonEmptyText(object, QStringLiteral("lecture_title"));
    source.sectionTitle = nonEmptyText(object, QStringLiteral("section_title"));
    source.subtopicTitle = nonEmptyText(object, QStringLiteral("subtopic_title"));
    source.printedLabel = nonEmptyText(object, QStringLiteral("printed_label"));
    source.startSeconds = wholeNumberAtLeast(object, QStringLiteral("start_seconds"), 0);
    // Pages count from 1, so a page 0 reads as none, while a start of 0 seconds above is a real
    // position.
    source.firstPage = wholeNumberAtLeast(object, QStringLiteral("first_page"), 1);
    source.lastPage = wholeNumberAtLeast(object, QStringLiteral("last_page"), 1);
    const QVariant kind = object.value(QStringLiteral("source_kind"));
    // A missing kind, one that is not text and any text other than "book" all become "note", so
    // the field holds one of two values after reading.
    source.sourceKind = kind.typeId() == QMetaType::QString && kind.toString() == QLatin1String("book")
        ? QStringLiteral("book")
        : QStringLiteral("note");
    return source;
}

QJsonObject ChatSource::toJson() const
{
    using chat_json::textOrNull;
    return QJsonObject { { QStringLiteral("rank"), rank }, { QStringLiteral("lecture_id"), textOrNull(lectureId) },
        { QStringLiteral("lecture_title"), textOrNull(lectureTitle) },
        { QStringLiteral("section_title"), textOrNull(sectionTitle) },
        { QStringLiteral("subtopic_title"), textOrNull(subtopicTitle) },
        { QStringLiteral("start_seconds"), numberOrNull(startSeconds) }, { QStringLiteral("source_kind"), sourceKind },
        { QStringLiteral("first_page"), numberOrNull(firstPage) },
        { QStringLiteral("last_page"), numberOrNull(lastPage) },
        { QStringLiteral("printed_label"), textOrNull(printedLabel) } };
}

QList<ChatSource> parseChatSources(const QVariant &value)
{
    QList<ChatSource> sources;
    if (value.typeId() != QMetaType::QVariantList)
        return sources;
    for (const QVariant &item : value.toList()) {
        // An unreadable item is skipped without failing the rest, so the result can be shorter
        // than the input and its indexes need not match.
        if (std::optional<ChatSource> source = ChatSource::fromJson(item))
            sources.append(std::move(*source));
    }
    return sources;
}

std::optional<QString> formatSourceTime(std::optional<qint64> seconds)
{
    if (!seconds || *seconds < 0)
        return std::nullopt;
    // The width of 2 is a minimum and minutes don't roll over into hours: 3725 seconds gives 62
    // and 5, so "62:05".
    return QStringLiteral("%1:%2")
        .arg(*seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(*seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace tavoni
