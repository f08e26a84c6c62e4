#pragma once

#include "platform/time/instant.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavoni {

/// Which account the uploads run for: the owner and the generation the scope had when the token was taken. A
/// token stops being current once another owner is activated or the owner's uploads are stopped.
struct UploadAccountScopeToken
{
    QString ownerUserId;
    qint64 generation = 0;

    friend bool operator==(const UploadAccountScopeToken &, const UploadAccountScopeToken &) = default;
};

/// A recording of an older version still waiting beside its ".pending.json" sidecar in the recordings folder.
struct PendingRecordingEntity
{
    QString localId;
    /// The audio file, rebased into this device's recordings folder.
    QString filePath;
    time::Instant createdAt;
    time::Instant startedAt;
    std::optional<time::Instant> stoppedAt;
    qint64 durationSeconds = 0;
    std::optional<QString> title;
    /// "recovered" when the sidecar names none.
    QString source;

    /// The trimmed title, or "저장된 녹음 MM/dd HH:mm" of the start in local time when the title is blank.
    QString displayTitle() const;
    /// Where its sidecar belongs: right beside the audio file.
    QString sidecarPath() const { return filePath + QStringLiteral(".pending.json"); }

    /// Reads a sidecar leniently, as older versions wrote them: a missing or unreadable field takes its default
    /// (the start defaults to `now`, the creation to the start, the source to "recovered"); a duration is rounded
    /// half away from zero.
    static PendingRecordingEntity fromJson(const QJsonObject &json, time::Instant now);
    /// The sidecar text, every field written, in the order older versions wrote them.
    QByteArray toJson() const;

    friend bool operator==(const PendingRecordingEntity &, const PendingRecordingEntity &) = default;
};

} // namespace tavoni
