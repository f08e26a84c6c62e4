#include "app/models/archived_lecture.h"

#include "app/core/api_response_validator.h"
#include "app/core/format_error.h"
#include "app/core/json_value.h"
#include "app/models/lecture_from_server_task.h"
#include "platform/time/iso8601.h"

#include <algorithm>
#include <chrono>

namespace tavoni {

ArchivedLecture ArchivedLecture::fromMap(const QVariant &json, time::Instant readAt)
{
    if (json.typeId() != QMetaType::QVariantMap)
        throw FormatError(QStringLiteral("an archived lecture is a %1, not a Map").arg(jsonTypeName(json)));
    const ApiResponseValidator v(json.toMap(), QStringLiteral("ArchivedLecture"));
    // Every text key is checked, also those a fallback would not reach: a wrongly typed one means the item is not
    // what the list promises.
    const std::optional<QString> id = v.nullableString(QStringLiteral("id"));
    const std::optional<QString> lectureTitle = v.nullableString(QStringLiteral("lecture_title"));
    const std::optional<QString> filename = v.nullableString(QStringLiteral("filename"));
    const std::optional<QString> deletedAt = v.nullableString(QStringLiteral("deleted_at"));
    const std::optional<QString> updatedAt = v.nullableString(QStringLiteral("updated_at"));

    // Restore and purge address the lecture by its id: without one, the row could only send a request for no
    // lecture, and a purge answered 404 would pass for done while the row stayed.
    if (!id || id->isEmpty())
        throw FormatError(QStringLiteral("an archived lecture has no id"));
    ArchivedLecture lecture;
    lecture.id = *id;
    lecture.title = lectureTitle ? *lectureTitle : filename.value_or(QStringLiteral("제목 없음"));
    // Only an absent deletion time falls back to the last change; one that does not read is the time of reading.
    const std::optional<QString> stamp = deletedAt ? deletedAt : updatedAt;
    lecture.deletedAt = stamp ? time::parseIso(*stamp).value_or(readAt) : readAt;
    lecture.failureMessage = nonEmptyTrimmed(v[QStringLiteral("failure_message")]);
    return lecture;
}

int ArchivedLecture::daysUntilPermanentDeletion(time::Instant now) const
{
    const time::Instant purgeAt = deletedAt + std::chrono::days(keptDays);
    const auto days = std::chrono::duration_cast<std::chrono::days>(purgeAt - now).count();
    return int(std::clamp<std::int64_t>(days, 0, keptDays));
}

QDateTime ArchivedLecture::deletedAtValue() const
{
    return QDateTime::fromMSecsSinceEpoch(deletedAt.millis());
}

QVariant ArchivedLecture::failureMessageValue() const
{
    return failureMessage ? QVariant(*failureMessage) : QVariant::fromValue(nullptr);
}

} // namespace tavoni
