/*
 * Builds a snapshot from the recorder's loosely typed map and sorts its state text into phases.
 * fromMap keeps the raw state text, and phase() interprets it on each call together with
 * userPaused and interruptionReason. isLive() rests on phase(), so adding or moving a state there
 * also changes what counts as a running session.
 */
#include "app/services/recording/native_recording_snapshot.h"

#include "app/services/recording/recorder_values.h"

namespace tavoni {

using channels::EncodableValue;

NativeRecordingSnapshot NativeRecordingSnapshot::fromMap(const EncodableValue &map)
{
    NativeRecordingSnapshot snapshot;
    std::optional<QString> sessionId = recorder::optionalText(map, u"sessionId");
    // "id" is consulted only when "sessionId" is absent or null. An empty "sessionId" is kept, and
    // one of the wrong kind throws before "id" is looked at.
    if (!sessionId)
        sessionId = recorder::optionalText(map, u"id");
    snapshot.sessionId = sessionId.value_or(QString());
    snapshot.assetId = recorder::optionalText(map, u"assetId").value_or(QString());
    snapshot.ownerUserId = recorder::optionalText(map, u"ownerUserId").value_or(QString());
    snapshot.filePath = recorder::optionalText(map, u"filePath").value_or(QString());
    snapshot.state = recorder::optionalText(map, u"state").value_or(QStringLiteral("idle"));
    snapshot.recoveryPath = recorder::optionalText(map, u"recoveryPath");
    snapshot.revision = recorder::optionalWhole(map, u"revision").value_or(0);
    snapshot.durationMs = recorder::optionalWhole(map, u"durationMs").value_or(0);
    snapshot.validBytes = recorder::optionalWhole(map, u"validBytes").value_or(0);
    // Read leniently, unlike the fields above: the number 1 or the text "true" gives false instead
    // of failing the snapshot.
    snapshot.userPaused = recorder::exactlyTrue(map, u"userPaused");
    snapshot.interruptionReason = recorder::optionalText(map, u"interruptionReason");
    // Accepts a value of any kind, so an oddly typed error is still shown: the number 5 becomes
    // "5".
    snapshot.error = recorder::textForm(map[u"error"]);
    if (const EncodableValue &input = map[u"input"]; input.isMap())
        snapshot.input = DesktopRecordingInput::fromMap(input);
    snapshot.inputStatus = readInputStatus(map[u"inputStatus"]);
    return snapshot;
}

RecordingPhase NativeRecordingSnapshot::phase() const
{
    if (state == u"idle")
        return RecordingPhase::idle;
    if (state == u"completed" || state == u"recovered" || state == u"failed")
        return RecordingPhase::ended;
    if (state == u"preparing")
        return RecordingPhase::preparing;
    if (state == u"finalizing")
        return RecordingPhase::finalizing;
    // An absent reason compares unequal to the text, so it gives plain recording.
    if (state == u"recording")
        return interruptionReason == u"input_silenced" ? RecordingPhase::recordingSilenced : RecordingPhase::recording;
    // The flag decides, not the state text: "interrupted" with userPaused set still gives
    // pausedByUser.
    if (state == u"paused" || state == u"interrupted")
        return userPaused ? RecordingPhase::pausedByUser : RecordingPhase::interrupted;
    return RecordingPhase::unknown;
}

bool NativeRecordingSnapshot::isLive() const
{
    const RecordingPhase current = phase();
    return current != RecordingPhase::idle && current != RecordingPhase::ended;
}

QMap<QString, QString> readInputStatus(const EncodableValue &value)
{
    if (value.isNull())
        return {};
    const channels::EncodableMap *entries = value.getIf<channels::EncodableMap>();
    if (!entries)
        return { { QStringLiteral("input"), QStringLiteral("unknown") } };
    QMap<QString, QString> status;
    // Entries whose key is not text are skipped. For example, {"a": "active", "b": 3, 7: "paused"}
    // gives {"a": "active", "b": "unknown"}.
    for (const auto &[key, entry] : *entries) {
        if (const QString *name = key.getIf<QString>()) {
            const QString *text = entry.getIf<QString>();
            status.insert(*name, text ? *text : QStringLiteral("unknown"));
        }
    }
    return status;
}

} // namespace tavoni
