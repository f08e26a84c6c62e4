/*
 * Converts a pending recording to and from the JSON of its sidecar and makes up a title for one
 * without a name. Reading goes field by field through helpers that answer none for a value of the
 * wrong type, so that each field can fall back on its own. Writing builds the object by hand and
 * turns absent values into null, which reading takes as none again.
 */
#include "app/services/upload/upload_records.h"

#include "platform/time/iso8601.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <utility>

namespace tavoni {

namespace {

// A missing key, null or a number gives none, but an empty string is kept as text, so it does not
// trigger the caller's default.
std::optional<QString> textOf(const QJsonValue &value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<time::Instant> instantOf(const QJsonValue &value)
{
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return time::parseIso(text);
}

/// One value as JSON text; QJsonDocument writes only whole arrays and objects.
QByteArray valueJsonText(const QJsonValue &value)
{
    // The text a becomes ["a"], and dropping the first and last byte leaves "a", with the escaping
    // done by Qt.
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QString PendingRecordingEntity::displayTitle() const
{
    const QString trimmed = title.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(startedAt.millis()).toLocalTime();
    return QStringLiteral("저장된 녹음 ") + started.toString(QStringLiteral("MM/dd HH:mm"));
}

PendingRecordingEntity PendingRecordingEntity::fromJson(const QJsonObject &json, time::Instant now)
{
    PendingRecordingEntity entity;
    entity.filePath = textOf(json.value(QStringLiteral("filePath"))).value_or(QString());
    // Needs filePath to be read first. A file named a.b.m4a gives a.b, since only the last suffix
    // is cut.
    entity.localId = textOf(json.value(QStringLiteral("localId")))
                         .value_or(entity.filePath.isEmpty() ? QStringLiteral("recording")
                                                             : QFileInfo(entity.filePath).completeBaseName());
    entity.startedAt = instantOf(json.value(QStringLiteral("startedAt"))).value_or(now);
    entity.createdAt = instantOf(json.value(QStringLiteral("createdAt"))).value_or(entity.startedAt);
    entity.stoppedAt = instantOf(json.value(QStringLiteral("stoppedAt")));
    const QJsonValue duration = json.value(QStringLiteral("durationSeconds"));
    // 12.5 becomes 13; a number written as text, such as "12", becomes 0.
    entity.durationSeconds = duration.isDouble() ? qint64(std::llround(duration.toDouble())) : 0;
    entity.title = textOf(json.value(QStringLiteral("title")));
    entity.source = textOf(json.value(QStringLiteral("source"))).value_or(QStringLiteral("recovered"));
    return entity;
}

QByteArray PendingRecordingEntity::toJson() const
{
    const auto textOrNull
        = [](const std::optional<QString> &text) { return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null); };
    // An array rather than a QJsonObject, which would sort the keys by name and lose this order.
    const std::pair<const char *, QJsonValue> fields[] = {
        { "localId", localId },
        { "filePath", filePath },
        { "createdAt", time::formatIso(createdAt) },
        { "startedAt", time::formatIso(startedAt) },
        { "stoppedAt", textOrNull(stoppedAt ? std::optional(time::formatIso(*stoppedAt)) : std::nullopt) },
        { "durationSeconds", durationSeconds },
        { "title", textOrNull(title) },
        { "source", source },
    };
    QByteArray out("{");
    for (const auto &[key, value] : fields) {
        // The opening brace is one byte, so a longer text means a field is already there and needs
        // a comma.
        if (out.size() > 1)
            out += ',';
        out += valueJsonText(QString::fromLatin1(key)) + ':' + valueJsonText(value);
    }
    return out + '}';
}

} // namespace tavoni
