#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni {

/// One entry of the offline edit queue as read back.
struct QueuedEdit
{
    QString method;
    QString path;
    QJsonObject body;
    /// The account the edit belongs to; none when nobody was known when it was made.
    std::optional<QString> userId;
    std::optional<QString> mergeKey;

    /// The edit an entry holds; none when the entry is malformed: a field of the wrong type, an "enqueued_at"
    /// that is not a time, or a request that may not be replayed (see `replayablePathSegments`). Stored data is
    /// editable, so an entry must never aim the bearer token at anything but a write of our own API.
    static std::optional<QueuedEdit> fromMap(const QJsonObject &entry);

    friend bool operator==(const QueuedEdit &, const QueuedEdit &) = default;
};

/// Whether a queued request may go out with `method`: POST, PUT, PATCH or DELETE, exactly so written.
bool isReplayableMethod(const QString &method);

/// The segments of a queued path under "/api/v1/", each percent-decoded; none unless every segment is non-empty
/// and neither "." nor "..", and the path holds no "\", "?" or "#" (so "//", a scheme or a climb never passes).
std::optional<QStringList> replayablePathSegments(const QString &path);

} // namespace tavoni
