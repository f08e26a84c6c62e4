/*
 * Decides whether a stored queue entry may become a request again. fromMap checks the required
 * fields, then the optional ones, and finally asks isReplayableMethod and replayablePathSegments
 * about the request; the first failure yields none, so callers never see a half-read edit.
 */
#include "app/services/library/queued_edit.h"

#include "platform/time/iso8601.h"

#include <QJsonValue>
#include <QUrl>

namespace tavoni {

namespace {

const QString apiPrefix = QStringLiteral("/api/v1/");

/// A text or null field; false when it holds anything else.
bool readOptionalText(const QJsonObject &entry, const QString &key, std::optional<QString> &out)
{
    // A missing key reads as undefined and counts like an explicit null.
    const QJsonValue value = entry.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

bool isReplayableMethod(const QString &method)
{
    return method == u"POST" || method == u"PUT" || method == u"PATCH" || method == u"DELETE";
}

std::optional<QStringList> replayablePathSegments(const QString &path)
{
    if (!path.startsWith(apiPrefix) || path.contains(u'\\') || path.contains(u'?') || path.contains(u'#'))
        return std::nullopt;
    QStringList segments;
    // Skipping the leading slash avoids an empty first segment: "/api/v1/a%20b" gives "api", "v1",
    // "a b".
    for (const QString &raw : path.mid(1).split(u'/')) {
        const QString segment = QUrl::fromPercentEncoding(raw.toUtf8());
        // Tested after decoding, so "%2e%2e" is refused like ".."; a trailing slash leaves an
        // empty segment and is refused too.
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return std::nullopt;
        segments.append(segment);
    }
    return segments;
}

std::optional<QueuedEdit> QueuedEdit::fromMap(const QJsonObject &entry)
{
    const QJsonValue method = entry.value(QStringLiteral("method"));
    const QJsonValue path = entry.value(QStringLiteral("path"));
    const QJsonValue enqueuedAt = entry.value(QStringLiteral("enqueued_at"));
    const QJsonValue body = entry.value(QStringLiteral("body"));
    if (!method.isString() || !path.isString() || !enqueuedAt.isString() || !body.isObject())
        return std::nullopt;
    // The time is only checked here; the edit does not carry it.
    if (!time::parseIso(enqueuedAt.toString()))
        return std::nullopt;
    QueuedEdit edit { method.toString(), path.toString(), body.toObject(), {}, {} };
    if (!readOptionalText(entry, QStringLiteral("user_id"), edit.userId)
        || !readOptionalText(entry, QStringLiteral("merge_key"), edit.mergeKey))
        return std::nullopt;
    if (!isReplayableMethod(edit.method) || !replayablePathSegments(edit.path))
        return std::nullopt;
    return edit;
}

} // namespace tavoni
