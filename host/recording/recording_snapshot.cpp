/*
 * Builds the map that describes one session, deriving the display values from its plain fields.
 * Missing stop times and errors become null instead of empty text, and a recovery is applied after
 * the defaults.
 */
#include "host/recording/recording_snapshot.h"

#include "host/recording/capture_folder.h"
#include "host/recording/recorder_arguments.h"

#include <QFile>

namespace tavoni {

using channels::EncodableMap;
using channels::EncodableValue;

EncodableMap makeRecordingSnapshot(const RecordingSnapshotFields &fields)
{
    EncodableMap snapshot;
    const auto put = [&](const char *key, EncodableValue value) { snapshot[EncodableValue(key)] = std::move(value); };
    const auto textOrNull
        = [](const QString &text) { return text.isEmpty() ? EncodableValue() : EncodableValue(text); };
    put("sessionId", fields.sessionId);
    put("assetId", fields.assetId);
    put("ownerUserId", fields.ownerUserId);
    put("filePath", QFile::decodeName(fields.capturePath.c_str()));
    put("state", fields.state);
    put("revision", fields.revision);
    // Set even without a recovery, so the key is present in every snapshot.
    put("recoveryPath", EncodableValue());
    put("durationMs", fields.durationMs);
    // Whole seconds, cut down: 1,999 ms gives 1.
    put("durationSeconds", std::int64_t(fields.durationMs / 1000));
    put("startedAt", fields.startedAt);
    put("stoppedAt", textOrNull(fields.stoppedAt));
    put("userPaused", fields.state == u"paused");
    // Any error text gives this same reason, whatever caused it.
    put("interruptionReason", fields.error.isEmpty() ? EncodableValue() : EncodableValue("input_unavailable"));
    put("error", textOrNull(fields.error));
    put("format", "aac");
    put("validBytes", std::int64_t(0));
    put("input", fields.input);
    const EncodableValue input(fields.input);
    const QString kind = input.stringAt(u"kind");
    // Preparing, completed and failed sessions all show their inputs as unavailable.
    const char *status = fields.state == u"recording" ? "active" : fields.state == u"paused" ? "paused" : "unavailable";
    EncodableMap inputStatus;
    if (!kind.isEmpty())
        inputStatus[EncodableValue(kind)] = EncodableValue(status);
    // System sound with the microphone gives two entries with the same status; for the kind
    // "microphone" the entry is already there.
    if (kind != u"microphone" && flagArgument(input, u"includeMicrophone"))
        inputStatus[EncodableValue("microphone")] = EncodableValue(status);
    put("inputStatus", std::move(inputStatus));
    put("sourceLocation", makeSourceLocation(fields.capturePath));
    // Has to stay last, or the defaults above would overwrite what it puts.
    if (fields.recovery)
        putRecovery(snapshot, *fields.recovery);
    return snapshot;
}

} // namespace tavoni
