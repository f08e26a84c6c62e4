/*
 * Reads lectures an answer could not use from decoded JSON and writes single ones back. The list
 * reader relies on ChatMissingLecture::fromJson to judge each item and keeps what it accepts.
 */
#include "app/models/chat/chat_missing_lecture.h"

#include "app/models/chat/chat_json_fields.h"

#include <QVariantMap>

namespace tavoni {

std::optional<ChatMissingLecture> ChatMissingLecture::fromJson(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap object = value.toMap();
    std::optional<QString> id = chat_json::nonEmptyText(object, QStringLiteral("lecture_id"));
    if (!id)
        return std::nullopt;
    const QVariant title = object.value(QStringLiteral("title"));
    // Only the id can reject an entry; a title that is missing or no text becomes empty.
    return ChatMissingLecture { *id, title.typeId() == QMetaType::QString ? title.toString() : QString() };
}

QJsonObject ChatMissingLecture::toJson() const
{
    // An empty title is still written as a text, so reading the object back gives an equal value.
    return QJsonObject { { QStringLiteral("lecture_id"), lectureId }, { QStringLiteral("title"), title } };
}

QList<ChatMissingLecture> parseMissingLectures(const QVariant &value)
{
    QList<ChatMissingLecture> lectures;
    if (value.typeId() != QMetaType::QVariantList)
        return lectures;
    for (const QVariant &item : value.toList()) {
        // Unreadable items are skipped without a placeholder, so the result can be shorter than
        // the input and its indexes need not match.
        if (std::optional<ChatMissingLecture> lecture = ChatMissingLecture::fromJson(item))
            lectures.append(std::move(*lecture));
    }
    return lectures;
}

} // namespace tavoni
