/*
 * Builds a conversation from decoded JSON, strictly for some fields and leniently for others. The
 * id and the update time must read, and a title or message count that is present must have the
 * right type; otherwise a FormatError naming the key ends the whole read. The lists, the pin and
 * the kind fall back to their defaults instead.
 */
#include "app/models/chat/chat_conversation.h"

#include "app/core/format_error.h"
#include "app/core/json_value.h"
#include "app/models/chat/chat_time.h"

#include <QVariantMap>

#include <cmath>

namespace tavoni {

namespace {

// Never returns, so callers can go on after their check as if the value were good. The message
// carries the key and the type found, not the value itself.
[[noreturn]] void unreadable(const QString &key, const QVariant &value)
{
    throw FormatError(QStringLiteral("conversation: \"%1\" does not read (%2)").arg(key, jsonTypeName(value)));
}

QString requiredText(const QVariantMap &object, const QString &key)
{
    const QVariant value = object.value(key);
    // A missing key gives an invalid QVariant, which is no text either, so absence and a wrong
    // type end in the same error.
    if (value.typeId() != QMetaType::QString)
        unreadable(key, value);
    return value.toString();
}

time::Instant requiredTime(const QVariantMap &object, const QString &key)
{
    const std::optional<time::Instant> read = readChatTime(requiredText(object, key));
    if (!read)
        unreadable(key, object.value(key));
    return *read;
}

} // namespace

std::optional<QString> ChatConversation::lectureId() const
{
    if (isUnified() || lectureIds.isEmpty())
        return std::nullopt;
    return lectureIds.first();
}

ChatConversation ChatConversation::fromServerJson(const QVariant &json)
{
    if (json.typeId() != QMetaType::QVariantMap)
        throw FormatError(QStringLiteral("conversation is %1, not an object").arg(jsonTypeName(json)));
    const QVariantMap object = json.toMap();
    ChatConversation conversation;
    conversation.id = requiredText(object, QStringLiteral("id"));
    conversation.updatedAt = requiredTime(object, QStringLiteral("updated_at"));

    const QVariant title = object.value(QStringLiteral("title"));
    // Going through requiredText makes a title of another type throw, while an absent or null one
    // leaves the title empty.
    if (!isJsonNull(title))
        conversation.title = requiredText(object, QStringLiteral("title"));

    const QVariant count = object.value(QStringLiteral("message_count"));
    if (!isJsonNull(count)) {
        // Past 64 bits the conversion has no defined result.
        constexpr double beyond = 9223372036854775808.0;
        const double value = count.toDouble();
        // The bound is 2^63, the first double too large for qint64; testing against it before the
        // cast keeps the cast defined. The lower test also refuses exactly -2^63. A count of 12.9
        // becomes 12.
        if (!isJsonNumber(count) || !std::isfinite(value) || value >= beyond || value <= -beyond)
            unreadable(QStringLiteral("message_count"), count);
        conversation.messageCount = qint64(std::trunc(value));
    }

    const QVariant lectureIds = object.value(QStringLiteral("lecture_ids"));
    if (lectureIds.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : lectureIds.toList())
            conversation.lectureIds.append(jsonText(item));
    }
    const QVariant lectureTitles = object.value(QStringLiteral("lecture_titles"));
    if (lectureTitles.typeId() == QMetaType::QVariantList) {
        // A title that is no text still adds an empty entry, so later titles keep their index and
        // stay in step with the lecture ids.
        for (const QVariant &item : lectureTitles.toList())
            conversation.lectureTitles.append(item.typeId() == QMetaType::QString ? item.toString() : QString());
    }

    const QVariant pinned = object.value(QStringLiteral("pinned"));
    // Only a JSON true pins; a 1 or the text "true" does not.
    conversation.pinned = pinned.typeId() == QMetaType::Bool && pinned.toBool();

    const QVariant purgeAt = object.value(QStringLiteral("purge_at"));
    // A value that is no text means not in the trash, but a text that does not read as a time
    // throws.
    if (purgeAt.typeId() == QMetaType::QString)
        conversation.purgeAt = requiredTime(object, QStringLiteral("purge_at"));

    const QVariant kind = object.value(QStringLiteral("kind"));
    // Any other kind keeps the default "lecture", so isUnified() stays false and lectureId() can
    // answer.
    if (kind.typeId() == QMetaType::QString && kind.toString() == QLatin1String("unified"))
        conversation.kind = QStringLiteral("unified");
    conversation.scope = ChatScope::fromJson(object.value(QStringLiteral("scope")));
    return conversation;
}

} // namespace tavoni
