#pragma once

#include "app/services/recording/desktop_recording_input.h"
#include "platform/channels/encodable_value.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavoni {

/// Where a recording session stands, as the app tells it from the recorder's state.
enum class RecordingPhase {
    idle,
    preparing,
    recording,
    /// Recording, but the input delivers only silence.
    recordingSilenced,
    pausedByUser,
    /// Paused by something other than the user.
    interrupted,
    finalizing,
    /// Completed, recovered or failed.
    ended,
    /// A state this app does not know; treated as running, so nothing is cut short.
    unknown,
};

/// One report of the recorder's session, pushed by the host or fetched.
struct NativeRecordingSnapshot
{
    QString sessionId;
    QString assetId;
    QString ownerUserId;
    QString filePath;
    QString state = QStringLiteral("idle");
    /// The salvaged copy beside the capture, once one exists.
    std::optional<QString> recoveryPath;
    /// Grows with every publication of the session; listeners order by it.
    std::int64_t revision = 0;
    std::int64_t durationMs = 0;
    /// Bytes of whole audio frames in the salvaged copy; 0 until the session ended.
    std::int64_t validBytes = 0;
    bool userPaused = false;
    std::optional<QString> interruptionReason;
    std::optional<QString> error;
    std::optional<DesktopRecordingInput> input;
    /// Per input kind: "active", "paused", "unavailable", or "unknown" for a value the app cannot read.
    QMap<QString, QString> inputStatus;

    /// Reads a snapshot map: absent keys and null take the defaults above; a text or number field holding a
    /// value of another kind throws FormatError. "sessionId" falls back to "id".
    static NativeRecordingSnapshot fromMap(const channels::EncodableValue &map);

    RecordingPhase phase() const;
    /// The host still runs the session: neither idle nor ended.
    bool isLive() const;
    bool isCompleted() const { return state == u"completed"; }
    bool isFailed() const { return state == u"failed"; }

    bool operator==(const NativeRecordingSnapshot &) const = default;
};

/// The "inputStatus" value of a snapshot: none reads as an empty map, a value that is not a map as
/// {"input": "unknown"}; entries with text keys are kept, their values when they are text, else "unknown".
QMap<QString, QString> readInputStatus(const channels::EncodableValue &value);

} // namespace tavoni
